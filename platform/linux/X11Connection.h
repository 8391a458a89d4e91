#pragma once
// What the screenshot and the F9 hot key share on X11: a client connection of their own
// (X11Display.h), what Xlib hands out on it, owned in the kit's shape (platform/Owned.h), and a
// trap that turns the errors of a few requests into a result instead of Xlib's default handler,
// which ends the process. Included by the X11 adapters' sources only, so that Xlib's macros stay
// out of the code that holds the adapters.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/Owned.h"
#include "platform/linux/X11Display.h"

namespace zorvi {

// An image Xlib made on the client side (XGetImage).
struct ClientImage : NullMeansNone<XImage*> {
  static void close(XImage* image) { XDestroyImage(image); }
};
using UniqueXImage = Owned<ClientImage>;

struct ModifierMapping : NullMeansNone<XModifierKeymap*> {
  static void close(XModifierKeymap* map) { XFreeModifiermap(map); }
};
using UniqueModifierMapping = Owned<ModifierMapping>;

// While it lives, errors of requests on `display` are recorded here, not handed to the process's
// error handler; errors of other connections still are. One thread (the GUI thread) uses Xlib;
// traps may nest.
class X11ErrorTrap {
 public:
  // Waits for the server to answer what was sent before, so that earlier errors are not taken
  // for the trapped requests'.
  explicit X11ErrorTrap(Display* display);
  // Waits for the answers to the trapped requests, then restores the previous handler.
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits for the server to answer every request sent so far; the error code of the first that
  // failed since the trap was set (BadAccess, BadMatch...), or Success.
  int firstError();

 private:
  static int recordError(Display* display, XErrorEvent* error);

  Display* display_;
  int firstError_ = Success;
  X11ErrorTrap* outer_;
  XErrorHandler previousHandler_;
};

}  // namespace zorvi
