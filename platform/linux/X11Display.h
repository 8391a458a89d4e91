#pragma once
// A client connection to an X server, owned in the kit's shape (platform/Owned.h): closed when its
// owner goes. Xlib's header stays out, so an adapter's header can hold one without bringing Xlib's
// macros to everything that includes it (Display is Xlib's name for struct _XDisplay).

#include <string>

#include "platform/Owned.h"

struct _XDisplay;

namespace zorvi {

struct DisplayConnection : NullMeansNone<_XDisplay*> {
  static void close(_XDisplay* display);
};
using UniqueDisplay = Owned<DisplayConnection>;

// A connection to the X server `displayName` names (":1"; empty: $DISPLAY). Null when there is none.
UniqueDisplay openX11Display(const std::string& displayName);

}  // namespace zorvi
