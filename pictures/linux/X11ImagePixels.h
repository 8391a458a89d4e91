#pragma once
// The colours of an X image of the screen as a picture's pixels: what the room view's grabber and
// the agent's screenshot (console/linux) both read from XGetImage. Pure; included by the X11
// sources and their tests.

#include <X11/Xlib.h>

#include <optional>

#include "pictures/PixelImage.h"

namespace zorvi {

// The pixels of a ZPixmap `image` of 24 or 32 bits per pixel (either byte order) whose red, green
// and blue masks are 8 bits each, as a TrueColor visual of depth 24 or 32 gives: blue, green, red
// and a fourth byte of no meaning, rows top-down. Nothing for any other format (16-bit, 30-bit,
// palette images) or an empty image.
std::optional<PixelImage> pixelsFromImage(XImage& image);

}  // namespace zorvi
