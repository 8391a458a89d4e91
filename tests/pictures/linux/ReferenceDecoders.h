#pragma once
// The encoder's files read back by the libraries' own decoders (TurboJPEG's tjDecompress2 and
// libpng's simplified read API), with what their headers say, for the Linux encoder's tests.

#include <optional>
#include <string>

#include "pictures/PixelImage.h"

namespace zorvi::test {

struct ReadJpeg {
  PixelImage image;
  int subsampling;  // TJSAMP_...
};

struct ReadPng {
  PixelImage image;
  unsigned format;  // the file's own, as PNG_FORMAT_... (PNG_FORMAT_RGB: 8-bit RGB, no alpha)
};

std::optional<ReadJpeg> readJpeg(const std::string& bytes);
std::optional<ReadPng> readPng(const std::string& bytes);

}  // namespace zorvi::test
