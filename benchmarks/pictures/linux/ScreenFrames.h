#pragma once
// Screens of the desktop scene as a machine's picture thread grabs them: a private Xvfb shows the
// scene, and each frame (the terminal scrolled by one more line) is grabbed from it with the
// program's X11 grabber. For the benchmarks whose machines send pictures made beforehand.

#include <optional>
#include <string>
#include <vector>

#include "pictures/PixelImage.h"

namespace zorvi::bench {

// `count` frames in a row, or nothing (with the reason in `failure`) when no Xvfb could be started
// or its screen could not be drawn or grabbed.
std::optional<std::vector<PixelImage>> grabbedFrames(int count, std::string& failure);

}  // namespace zorvi::bench
