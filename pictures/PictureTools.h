#pragma once
// What a controlled machine's picture thread works with: its screen and its encoder, made on that
// thread and used only there (a COM apartment on Windows, an X connection on Linux, both belong to
// one thread).

#include <functional>
#include <memory>

#include "pictures/ImageCodec.h"
#include "pictures/ScreenGrabber.h"

namespace zorvi {

class PictureTools {
 public:
  virtual ~PictureTools() = default;
  virtual ScreenGrabber& grabber() = 0;
  virtual ImageEncoder& encoder() = 0;
};

// Called once, on the picture thread; nothing when the platform gives no screen or encoder (the
// machine then answers every request with NoScreen).
using PictureToolsMaker = std::function<std::unique_ptr<PictureTools>()>;

}  // namespace zorvi
