#pragma once
// Paints known colours on the root window of a test's Xvfb from a client connection of its own.

#include <X11/Xlib.h>

#include <bit>
#include <string>

#include "platform/linux/X11Connection.h"
#include "tests/console/linux/BitmapReadBack.h"

namespace zorvi::test {

class ScreenPainter {
 public:
  explicit ScreenPainter(const std::string& displayName) : display_(openX11Display(displayName)) {
    if (display_) {
      gc_ = XCreateGC(display_.get(), root(), 0, nullptr);
    }
  }
  ~ScreenPainter() {
    if (display_) {
      XFreeGC(display_.get(), gc_);
    }
  }
  ScreenPainter(const ScreenPainter&) = delete;
  ScreenPainter& operator=(const ScreenPainter&) = delete;

  bool connected() const { return static_cast<bool>(display_); }

  // Fills the rectangle with the colour and waits until the server has drawn it.
  void fill(int x, int y, int width, int height, Rgb colour) {
    XSetForeground(display_.get(), gc_, pixelOf(colour));
    XFillRectangle(display_.get(), root(), gc_, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(display_.get(), False);
  }

 private:
  Window root() const { return DefaultRootWindow(display_.get()); }

  // The pixel value of a TrueColor visual with 8-bit channels.
  unsigned long pixelOf(Rgb colour) const {
    const Visual* visual = DefaultVisual(display_.get(), DefaultScreen(display_.get()));
    return (static_cast<unsigned long>(colour.red) << std::countr_zero(visual->red_mask)) |
           (static_cast<unsigned long>(colour.green) << std::countr_zero(visual->green_mask)) |
           (static_cast<unsigned long>(colour.blue) << std::countr_zero(visual->blue_mask));
  }

  UniqueDisplay display_;
  GC gc_ = nullptr;
};

}  // namespace zorvi::test
