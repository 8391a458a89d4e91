#pragma once
// What the codec tests feed in and how they measure what comes back: a small picture with what a
// screen shows (smooth gradients, flat areas, black text-like strokes on white), and how far a
// lossy codec moved its colours.

#include <cstdint>

#include "pictures/PixelImage.h"

namespace zorvi::test {

inline constexpr int SAMPLE_WIDTH = 100;  // not a multiple of JPEG's 16-pixel blocks
inline constexpr int SAMPLE_HEIGHT = 80;

// Gradients in rows 0-31, flat colour blocks in rows 32-63 (their edges on JPEG's 16-pixel block
// grid), strokes in rows 64-79. The unused fourth byte varies, so an encoder that kept it shows.
PixelImage samplePicture();

struct ColourError {
  double meanAbsolute = 0;  // over every blue, green and red byte
  int largest = 0;
};

// Blue, green and red of `decoded` against `original`, which has the same size: over the whole
// picture, and over its smooth places only (the gradients and the blocks' insides, at least three
// pixels from any edge between colours).
ColourError colourError(const PixelImage& original, const PixelImage& decoded);
ColourError smoothColourError(const PixelImage& original, const PixelImage& decoded);

// What a JPEG of the sample at this quality may lose, whichever library wrote and read it: on
// average 2.5 levels a channel; 16 at most in the smooth places; 128 at most anywhere, as 4:2:0
// chroma smears the pixels along an edge between two colours and the black strokes on white ring.
// Measured: libjpeg-turbo at 90 (4:2:0) 2.1, 6 and 105 (between the blocks; 41 at the strokes);
// Wine's WIC, which applies libjpeg's default quality whatever is asked, 1.4, 9 and 30. A swapped
// channel or a shifted row goes far past these.
inline constexpr int JPEG_TESTED_QUALITY = 90;
inline constexpr double JPEG_MEAN_ERROR_LIMIT = 2.5;
inline constexpr int JPEG_SMOOTH_ERROR_LIMIT = 16;
inline constexpr int JPEG_LARGEST_ERROR_LIMIT = 128;

// Whether the blue, green and red bytes of every pixel are equal (the fourth byte is not compared).
bool sameColours(const PixelImage& a, const PixelImage& b);

}  // namespace zorvi::test
