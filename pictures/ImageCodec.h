#pragma once
// The platform's image codecs, as the room view uses them: JPEG for the live pictures, PNG
// (lossless) for collected screenshots. Implemented with WIC on Windows and libjpeg-turbo and
// libpng on Linux; nothing here is encoded by hand.

#include <optional>
#include <string>
#include <string_view>

#include "pictures/PixelImage.h"

namespace zorvi {

enum class ImageFormat { Jpeg, Png };

class ImageEncoder {
 public:
  virtual ~ImageEncoder() = default;
  // The encoded file's bytes; empty when the platform fails. JPEG at `jpegQuality` (1-100).
  // Any thread, one call at a time per encoder.
  virtual std::string encode(const PixelImage& image, ImageFormat format, int jpegQuality) = 0;
};

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // The picture in `bytes` (JPEG or PNG, told apart by their signatures); nothing when the bytes
  // are not a whole, valid picture of at most `maxPixels` pixels. Any thread, one call at a time.
  virtual std::optional<PixelImage> decode(std::string_view bytes, long long maxPixels) = 0;
};

}  // namespace zorvi
