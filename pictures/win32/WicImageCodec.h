#pragma once
// JPEG and PNG through the Windows Imaging Component. Each object is made and used on one thread,
// which the caller keeps in a COM apartment (platform/win32/ComApartment.h) while the object lives:
// the picture thread's encoder, the decoding thread's decoder.

#include <wincodec.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pictures/FailureStreak.h"
#include "pictures/ImageCodec.h"
#include "platform/win32/Ownership.h"

namespace zorvi {

// JPEG at the quality asked (WIC's "ImageQuality" option), PNG lossless as 24-bit blue-green-red:
// the unused fourth byte of each pixel is not written.
class WicImageEncoder final : public ImageEncoder {
 public:
  // Nothing, logged, when WIC cannot be made on this thread (no COM apartment entered).
  static std::unique_ptr<WicImageEncoder> create();

  // Empty for an image whose pixels do not match its size, or when WIC fails (the first failure
  // of a streak is logged with its HRESULT).
  std::string encode(const PixelImage& image, ImageFormat format, int jpegQuality) override;

 private:
  explicit WicImageEncoder(ComPointer<IWICImagingFactory> factory);
  std::string encodeWith(const GUID& container, const PixelImage& image, std::optional<float> jpegQuality);
  bool succeeded(HRESULT result, std::string_view call);

  ComPointer<IWICImagingFactory> factory_;
  FailureStreak failures_;
};

// Only whole JPEG and PNG files (their start and end markers are checked before WIC sees them),
// of at most the given number of pixels (refused from the header, before any pixel is decoded),
// as 32-bit blue-green-red pixels.
class WicImageDecoder final : public ImageDecoder {
 public:
  // Nothing, logged, when WIC cannot be made on this thread (no COM apartment entered).
  static std::unique_ptr<WicImageDecoder> create();

  std::optional<PixelImage> decode(std::string_view bytes, long long maxPixels) override;

 private:
  explicit WicImageDecoder(ComPointer<IWICImagingFactory> factory);
  bool succeeded(HRESULT result, std::string_view call);

  ComPointer<IWICImagingFactory> factory_;
  FailureStreak failures_;
};

}  // namespace zorvi
