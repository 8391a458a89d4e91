#pragma once
// An X image of the screen as the bitmap file's pixels: the same 24-bit file the Windows capture
// writes for any display deeper than 8 bits. Pure; included by the X11 sources and their tests.

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "console/BitmapFile.h"

namespace zorvi {

struct ScreenBitmap {
  BitmapLayout layout;                // 24 bits per pixel, the image's width and height
  std::vector<std::uint8_t> pixels;   // bottom-up rows, blue-green-red, zero padding
};

// The file form of a ZPixmap `image` of 24 or 32 bits per pixel (either byte order) whose red,
// green and blue masks are 8 bits each, as a TrueColor visual of depth 24 or 32 gives. Nothing for
// any other format (16-bit, 30-bit, palette images) or an empty or oversized image.
std::optional<ScreenBitmap> bitmapFromImage(XImage& image);

}  // namespace zorvi
