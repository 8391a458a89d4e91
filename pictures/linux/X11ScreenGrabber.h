#pragma once
// The room view's screen on Linux: the root window of an X server's default screen read with
// XGetImage, on a connection of the picture thread's own (platform/linux/X11WorkerConnection.h),
// at the size the root has at each grab (a resized screen is followed). TrueColor screens of depth
// 24 or 32 with 8-bit channels are read; a server that goes away gives nothing from then on.
// Made and used on one thread.

#include <memory>
#include <optional>
#include <string>

#include "pictures/FailureStreak.h"
#include "pictures/ScreenGrabber.h"
#include "platform/linux/X11WorkerConnection.h"

namespace zorvi {

class X11ScreenGrabber final : public ScreenGrabber {
 public:
  // Connects to `displayName` (":0"; empty: $DISPLAY). Nothing when no X server answers.
  static std::unique_ptr<X11ScreenGrabber> open(const std::string& displayName = {});

  // Nothing when the screen is not a format read here, cannot be read, or the server is gone; the
  // first failure of a streak is logged.
  std::optional<PixelImage> grab() override;

 private:
  explicit X11ScreenGrabber(std::unique_ptr<X11WorkerConnection> connection);
  void failed(const std::string& why);

  std::unique_ptr<X11WorkerConnection> connection_;
  FailureStreak failures_;
};

}  // namespace zorvi
