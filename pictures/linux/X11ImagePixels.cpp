#include "pictures/linux/X11ImagePixels.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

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

std::optional<PixelImage> pixelsFromImage(XImage& image) {
  if (image.format != ZPixmap || (image.bits_per_pixel != 24 && image.bits_per_pixel != 32)) {
    return std::nullopt;
  }
  const std::optional<int> red = channelShift(image.red_mask);
  const std::optional<int> green = channelShift(image.green_mask);
  const std::optional<int> blue = channelShift(image.blue_mask);
  if (!red || !green || !blue || image.width <= 0 || image.height <= 0) {
    return std::nullopt;
  }
  PixelImage pixels = blankImage(image.width, image.height);
  // The usual screen (depth 24 in 32 bits, least significant byte first) already has the picture's
  // byte layout: its rows are copied whole, which matters twice a second at 1920 x 1080.
  const bool sameLayout = image.bits_per_pixel == 32 && image.byte_order == LSBFirst && *blue == 0 &&
                          *green == 8 && *red == 16;
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* out = pixels.row(y);
    if (sameLayout) {
      std::memcpy(out, image.data + static_cast<std::ptrdiff_t>(y) * image.bytes_per_line, pixels.stride());
      continue;
    }
    for (int x = 0; x < image.width; ++x) {
      // XGetPixel reads either byte order and either pixel size.
      const unsigned long pixel = XGetPixel(&image, x, y);
      out[0] = static_cast<std::uint8_t>(pixel >> *blue);
      out[1] = static_cast<std::uint8_t>(pixel >> *green);
      out[2] = static_cast<std::uint8_t>(pixel >> *red);
      out += PIXEL_BYTES;
    }
  }
  return pixels;
}

}  // namespace zorvi
