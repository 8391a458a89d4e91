#include "console/linux/X11ImageBitmap.h"

#include <X11/Xutil.h>

#include <bit>

namespace zorvi {
namespace {

// Where an 8-bit colour channel sits in a pixel value; nothing when the mask is not 8 bits in a row.
std::optional<int> channelShift(unsigned long mask) {
  if (mask == 0) {
    return std::nullopt;
  }
  const int shift = std::countr_zero(mask);
  if ((mask >> shift) != 0xFF) {
    return std::nullopt;
  }
  return shift;
}

}  // namespace

std::optional<ScreenBitmap> bitmapFromImage(XImage& image) {
  if (image.format != ZPixmap || (image.bits_per_pixel != 24 && image.bits_per_pixel != 32)) {
    return std::nullopt;
  }
  const std::optional<int> red = channelShift(image.red_mask);
  const std::optional<int> green = channelShift(image.green_mask);
  const std::optional<int> blue = channelShift(image.blue_mask);
  const std::optional<BitmapLayout> layout = bitmapLayout(image.width, image.height, 24);
  if (!red || !green || !blue || !layout) {
    return std::nullopt;
  }
  ScreenBitmap bitmap{*layout, std::vector<std::uint8_t>(layout->pixelBytes)};
  for (int y = 0; y < image.height; ++y) {
    // The file stores the bottom row first.
    std::uint8_t* out = bitmap.pixels.data() + std::size_t{layout->rowBytes} * static_cast<std::size_t>(image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      // XGetPixel reads either byte order and either pixel size.
      const unsigned long pixel = XGetPixel(&image, x, y);
      *out++ = static_cast<std::uint8_t>(pixel >> *blue);
      *out++ = static_cast<std::uint8_t>(pixel >> *green);
      *out++ = static_cast<std::uint8_t>(pixel >> *red);
    }
  }
  return bitmap;
}

}  // namespace zorvi
