#pragma once
// The agent's picture encoder: JPEG through libjpeg-turbo's TurboJPEG API (4:2:0 chroma, straight
// from the picture's blue-green-red-unused pixels) and PNG through libpng's simplified write API
// (8-bit RGB, lossless). One call at a time.

#include <string>

#include "pictures/FailureStreak.h"
#include "pictures/ImageCodec.h"
#include "platform/Owned.h"

namespace zorvi {

class LinuxImageEncoder final : public ImageEncoder {
 public:
  LinuxImageEncoder();

  // Empty for an image whose pixels do not match its size, or when the library fails (the first
  // failure of a streak is logged with the library's reason).
  std::string encode(const PixelImage& image, ImageFormat format, int jpegQuality) override;

 private:
  // A TurboJPEG compressor instance (tjhandle), kept between pictures.
  struct Compressor {
    using Value = void*;
    static Value none() { return nullptr; }
    static bool isValid(Value handle) { return handle != nullptr; }
    static void close(Value handle);
  };

  std::string encodeJpeg(const PixelImage& image, int quality);
  std::string encodePng(const PixelImage& image);
  void failed(const std::string& why);

  Owned<Compressor> compressor_;
  FailureStreak failures_;
};

}  // namespace zorvi
