/*
 * Opens and closes Xlib connections; an empty name passes null, so Xlib reads $DISPLAY.
 */
#include "platform/linux/X11Display.h"

#include <X11/Xlib.h>

namespace zorvi {

void DisplayConnection::close(Display* display) { XCloseDisplay(display); }

UniqueDisplay openX11Display(const std::string& displayName) {
  return UniqueDisplay(XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str()));
}

}  // namespace zorvi
