#pragma once
// A picture in memory as every part of the room view handles it: 8-bit blue, green, red and an
// unused fourth byte per pixel (the layout of a 32-bit Windows DIB and of an X image of depth 24
// on a little-endian machine), rows top-down with no padding.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorvi {

inline constexpr std::size_t PIXEL_BYTES = 4;

struct PixelImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * PIXEL_BYTES bytes

  bool empty() const { return width <= 0 || height <= 0; }
  std::size_t stride() const { return static_cast<std::size_t>(width) * PIXEL_BYTES; }
  const std::uint8_t* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
  std::uint8_t* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * stride(); }
};

// An image of `width` x `height` pixels, every byte zero.
PixelImage blankImage(int width, int height);

}  // namespace zorvi
