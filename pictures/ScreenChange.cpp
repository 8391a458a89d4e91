#include "pictures/ScreenChange.h"

#include <cstring>

namespace zorvi {

bool ScreenChange::differs(const PixelImage& frame) const {
  if (last_.empty() || frame.width != last_.width || frame.height != last_.height) {
    return true;
  }
  // Whole rows first (the common case: nothing changed), bytes of colour only where a row differs.
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* now = frame.row(y);
    const std::uint8_t* before = last_.row(y);
    if (std::memcmp(now, before, frame.stride()) == 0) {
      continue;
    }
    for (std::size_t offset = 0; offset < frame.stride(); offset += PIXEL_BYTES) {
      if (std::memcmp(now + offset, before + offset, 3) != 0) {
        return true;
      }
    }
  }
  return false;
}

void ScreenChange::take(const PixelImage& frame) {
  last_.width = frame.width;
  last_.height = frame.height;
  last_.pixels.assign(frame.pixels.begin(), frame.pixels.end());
}

void ScreenChange::forget() { last_ = PixelImage{}; }

}  // namespace zorvi
