/*
 * Build and inspect PixelImage test pictures, reading and writing a pixel's first three bytes in
 * blue, green, red order and leaving the fourth as blankImage made it.
 */
#pragma once
// Small pictures for the picture tests: solid colours, lines and patterns with known averages.

#include <cstdint>

#include "pictures/PixelImage.h"

namespace zorvi::picturetest {

struct Colour {
  std::uint8_t blue = 0;
  std::uint8_t green = 0;
  std::uint8_t red = 0;
  bool operator==(const Colour&) const = default;
};

inline Colour colourAt(const PixelImage& image, int x, int y) {
  const std::uint8_t* pixel = image.row(y) + static_cast<std::size_t>(x) * PIXEL_BYTES;
  return {pixel[0], pixel[1], pixel[2]};
}

inline void paint(PixelImage& image, int x, int y, Colour colour) {
  std::uint8_t* pixel = image.row(y) + static_cast<std::size_t>(x) * PIXEL_BYTES;
  pixel[0] = colour.blue;
  pixel[1] = colour.green;
  pixel[2] = colour.red;
}

// Every pixel is painted; solidImage(2, 1, RED) sets the third byte of both pixels to 255 and the
// first two to 0.
inline PixelImage solidImage(int width, int height, Colour colour) {
  PixelImage image = blankImage(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      paint(image, x, y, colour);
    }
  }
  return image;
}

}  // namespace zorvi::picturetest
