#pragma once
// The primary screen through GDI, for the room view: the screen's device context copied with
// BitBlt into a 32-bit top-down DIB section, whose bits are already the picture's layout. The
// section is kept between grabs of the same size. Made and used on one thread (the picture
// thread's); the process is per-monitor DPI aware, so the sizes are physical pixels.

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "pictures/FailureStreak.h"
#include "pictures/ScreenGrabber.h"
#include "platform/win32/GdiHandles.h"

namespace zorvi {

class GdiScreenGrabber final : public ScreenGrabber {
 public:
  // Nothing when the screen cannot be read now: no screen size, another desktop (the secure one
  // of a locked machine) or a failed copy; the first failure of a streak is logged.
  std::optional<PixelImage> grab() override;

 private:
  // The memory device context and a section of `width` x `height`, made anew when the size changed.
  bool readyFor(HDC screen, int width, int height);
  void failed(std::string_view call);

  UniqueDc memory_;
  UniqueBitmap section_;
  const std::uint8_t* sectionBits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  FailureStreak failures_;
};

}  // namespace zorvi
