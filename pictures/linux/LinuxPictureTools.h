#pragma once
// What the agent's picture thread uses: the X server's screen and the libjpeg-turbo and libpng
// encoder, made on that thread.

#include <memory>

#include "pictures/PictureTools.h"

namespace zorvi {

// For PictureSource: nothing when no X server answers (a headless agent without a display then
// answers "no screen").
std::unique_ptr<PictureTools> makeLinuxPictureTools();

}  // namespace zorvi
