/*
 * Makes zero-filled pictures; a non-positive width or height gives the default empty image with no
 * pixel bytes.
 */
#include "pictures/PixelImage.h"

namespace zorvi {

PixelImage blankImage(int width, int height) {
  PixelImage image;
  if (width <= 0 || height <= 0) {
    return image;
  }
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * PIXEL_BYTES, 0);
  return image;
}

}  // namespace zorvi
