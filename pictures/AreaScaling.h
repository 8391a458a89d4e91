#pragma once
// Scaling a screen down for the room view with an area filter: every pixel of the result is the
// average of the source pixels it covers, weighted by how much of each it covers, so one-pixel
// lines and the strokes of text fade in proportion instead of vanishing as they do when pixels
// are merely picked. A picture is never made larger than its screen.

#include "pictures/PixelImage.h"

namespace zorvi {

struct FittedSize {
  int width = 0;
  int height = 0;
  bool operator==(const FittedSize&) const = default;
};

// The largest size of the same aspect ratio as `width` x `height` within `maxWidth` x `maxHeight`,
// never larger than the source and never below 1 x 1; 0 x 0 for an empty source or bound.
FittedSize fitWithin(int width, int height, int maxWidth, int maxHeight);

// `source` scaled to exactly `size` (each side at most the source's; a larger side is taken as the
// source's) by the area filter. An empty source or size gives an empty image. The fourth byte of
// every pixel is 0.
PixelImage scaleByArea(const PixelImage& source, FittedSize size);

}  // namespace zorvi
