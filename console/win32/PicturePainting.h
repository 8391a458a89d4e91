#pragma once
// Draws a machine's picture into part of a window: scaled to fit the area at its own aspect
// ratio, centred, with halftone filtering so that a downscaled screen stays readable. GUI thread.

#include <windows.h>

#include "pictures/PixelImage.h"

namespace zorvi {

// The part of `area` the picture takes when fitted and centred; empty for an empty picture.
RECT fittedPictureRect(const PixelImage& picture, const RECT& area);

// Paints `picture` fitted into `area` of `dc`; the rest of `area` is left as it is.
void paintPicture(HDC dc, const PixelImage& picture, const RECT& area);

}  // namespace zorvi
