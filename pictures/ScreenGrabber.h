#pragma once
// The primary screen's pixels, read on the thread that calls (the controlled side's picture
// thread), for the room view. Each OS gives one: GDI on Windows, XGetImage on an X server.

#include <optional>

#include "pictures/PixelImage.h"

namespace zorvi {

class ScreenGrabber {
 public:
  virtual ~ScreenGrabber() = default;
  // The whole primary screen now; nothing when it cannot be read (no display, a secure desktop,
  // an unsupported pixel format). One thread at a time.
  virtual std::optional<PixelImage> grab() = 0;
};

}  // namespace zorvi
