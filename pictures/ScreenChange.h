#pragma once
// Whether the screen changed since the last picture sent: a controlled machine sends a new picture
// only then, and otherwise a short "unchanged" answer. Compares whole frames, so one changed pixel
// anywhere counts (a caret, a progress bar, a clock).

#include "pictures/PixelImage.h"

namespace zorvi {

class ScreenChange {
 public:
  // True when `frame` differs from the frame last taken (in size or in any colour byte), or when
  // there is none yet; the fourth byte of each pixel is not compared.
  bool differs(const PixelImage& frame) const;

  // `frame` becomes the one later frames are compared with.
  void take(const PixelImage& frame);

  // Forgets the frame taken, so the next one differs (a new controller, a new request size).
  void forget();

 private:
  PixelImage last_;
};

}  // namespace zorvi
