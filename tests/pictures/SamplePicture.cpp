/*
 * Builds the codec tests' sample picture pixel by pixel from position alone, and measures how far
 * a decoded picture's colours moved from the original, over every pixel or only the smooth ones.
 * colourAt picks a pixel's colour from the band its row falls in, smooth marks which pixels the
 * smooth measure counts, and errorWhere does the counting for both public measures.
 */
#include "tests/pictures/SamplePicture.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace zorvi::test {
namespace {

struct Bgr {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
};

constexpr std::array<Bgr, 7> BLOCKS{{{30, 30, 200}, {60, 160, 30}, {200, 60, 40}, {40, 210, 230},
                                     {128, 128, 128}, {20, 20, 20}, {250, 250, 250}}};

Bgr colourAt(int x, int y) {
  if (y < 32) {
    // across runs from 0 at x = 0 to 255 at x = 99; green rises 8 a row, to 248 at row 31.
    const auto across = static_cast<std::uint8_t>(x * 255 / (SAMPLE_WIDTH - 1));
    return {across, static_cast<std::uint8_t>(y * 8), static_cast<std::uint8_t>(255 - across)};
  }
  if (y < 64) {
    // Seven blocks of 16 columns: x up to 99 gives index 6 at most, the last block only 4 columns
    // wide.
    return BLOCKS[static_cast<std::size_t>(x / 16)];
  }
  // "E"-like glyphs, 8 pixels a cell: a stem and three bars, every third cell left blank.
  const int column = x % 8;
  // Inside a glyph cell, columns 1-5 and rows 66-77 are the glyph; of those, column 1 and rows 66,
  // 71 and 77 are black.
  const bool glyph = (x / 8) % 3 != 2 && column >= 1 && column <= 5 && y >= 66 && y <= 77;
  const bool stroke = glyph && (column == 1 || y == 66 || y == 71 || y == 77);
  return stroke ? Bgr{0, 0, 0} : Bgr{255, 255, 255};
}

bool smooth(int x, int y) {
  // Rows 0-28, and rows 35-60 at columns 3-12 of each 16: at least three pixels from the band
  // edges at rows 32 and 64 and from each block's sides.
  const bool gradientInside = y < 29;
  const bool blockInside = y >= 35 && y < 61 && x % 16 >= 3 && x % 16 < 13;
  return gradientInside || blockInside;
}

template <class Counted>
ColourError errorWhere(const PixelImage& original, const PixelImage& decoded, Counted counted) {
  ColourError error;
  long long total = 0;
  long long count = 0;
  // When the sizes differ, only the overlap is compared.
  const int height = std::min(original.height, decoded.height);
  const int width = std::min(original.width, decoded.width);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (!counted(x, y)) {
        continue;
      }
      const std::uint8_t* was = original.row(y) + static_cast<std::size_t>(x) * PIXEL_BYTES;
      const std::uint8_t* is = decoded.row(y) + static_cast<std::size_t>(x) * PIXEL_BYTES;
      for (std::size_t channel = 0; channel < 3; ++channel) {
        const int difference = std::abs(was[channel] - is[channel]);
        total += difference;
        ++count;
        error.largest = std::max(error.largest, difference);
      }
    }
  }
  // Mean over every counted byte, 0 when none was counted: two pixels with one channel off by 3
  // give 3 / 6 = 0.5.
  error.meanAbsolute = count == 0 ? 0.0 : static_cast<double>(total) / static_cast<double>(count);
  return error;
}

}  // namespace

PixelImage samplePicture() {
  PixelImage image = blankImage(SAMPLE_WIDTH, SAMPLE_HEIGHT);
  for (int y = 0; y < SAMPLE_HEIGHT; ++y) {
    std::uint8_t* pixel = image.row(y);
    for (int x = 0; x < SAMPLE_WIDTH; ++x, pixel += PIXEL_BYTES) {
      const Bgr colour = colourAt(x, y);
      pixel[0] = colour.blue;
      pixel[1] = colour.green;
      pixel[2] = colour.red;
      // Wraps modulo 256 through the cast.
      pixel[3] = static_cast<std::uint8_t>(x * 7 + y * 13);
    }
  }
  return image;
}

ColourError colourError(const PixelImage& original, const PixelImage& decoded) {
  return errorWhere(original, decoded, [](int, int) { return true; });
}

ColourError smoothColourError(const PixelImage& original, const PixelImage& decoded) {
  return errorWhere(original, decoded, &smooth);
}

bool sameColours(const PixelImage& a, const PixelImage& b) {
  if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size()) {
    return false;
  }
  // Steps one pixel at a time and compares only its first three bytes.
  for (std::size_t at = 0; at < a.pixels.size(); at += PIXEL_BYTES) {
    if (!std::equal(a.pixels.begin() + static_cast<std::ptrdiff_t>(at),
                    a.pixels.begin() + static_cast<std::ptrdiff_t>(at + 3),
                    b.pixels.begin() + static_cast<std::ptrdiff_t>(at))) {
      return false;
    }
  }
  return true;
}

}  // namespace zorvi::test
