#include "console/linux/X11ImageBitmap.h"

#include "pictures/linux/X11ImagePixels.h"

namespace zorvi {

std::optional<ScreenBitmap> bitmapFromImage(XImage& image) {
  const std::optional<BitmapLayout> layout = bitmapLayout(image.width, image.height, 24);
  if (!layout) {
    return std::nullopt;
  }
  // The room view's reading of the image, then the file's order: bottom row first, three bytes a
  // pixel, rows padded with zeros.
  const std::optional<PixelImage> pixels = pixelsFromImage(image);
  if (!pixels) {
    return std::nullopt;
  }
  ScreenBitmap bitmap{*layout, std::vector<std::uint8_t>(layout->pixelBytes)};
  for (int y = 0; y < pixels->height; ++y) {
    const std::uint8_t* in = pixels->row(y);
    std::uint8_t* out =
        bitmap.pixels.data() + std::size_t{layout->rowBytes} * static_cast<std::size_t>(pixels->height - 1 - y);
    for (int x = 0; x < pixels->width; ++x, in += PIXEL_BYTES) {
      *out++ = in[0];
      *out++ = in[1];
      *out++ = in[2];
    }
  }
  return bitmap;
}

}  // namespace zorvi
