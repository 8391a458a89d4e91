#include "platform/linux/X11Connection.h"

namespace zorvi {
namespace {

// Xlib's error handler takes no context, so the innermost trap is reached through this pointer.
X11ErrorTrap* innermostTrap = nullptr;

}  // namespace

X11ErrorTrap::X11ErrorTrap(Display* display) : display_(display), outer_(innermostTrap) {
  XSync(display_, False);
  previousHandler_ = XSetErrorHandler(&X11ErrorTrap::recordError);
  innermostTrap = this;
}

X11ErrorTrap::~X11ErrorTrap() {
  XSync(display_, False);
  innermostTrap = outer_;
  XSetErrorHandler(previousHandler_);
}

int X11ErrorTrap::firstError() {
  XSync(display_, False);
  return firstError_;
}

int X11ErrorTrap::recordError(Display* display, XErrorEvent* error) {
  X11ErrorTrap* trap = innermostTrap;
  for (; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ == display) {
      if (trap->firstError_ == Success) {
        trap->firstError_ = error->error_code;
      }
      return 0;
    }
  }
  // Another connection's error: the handler that was there before the outermost trap decides.
  X11ErrorTrap* outermost = innermostTrap;
  while (outermost->outer_ != nullptr) {
    outermost = outermost->outer_;
  }
  return outermost->previousHandler_ != nullptr ? outermost->previousHandler_(display, error) : 0;
}

}  // namespace zorvi
