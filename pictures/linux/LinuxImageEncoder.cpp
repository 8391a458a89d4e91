/*
 * Turns a PixelImage into JPEG or PNG bytes. encode checks the image, picks the codec, clamps the
 * quality and tells the failure streak of each success; the codec helpers report failures through
 * failed, which logs only when the streak says so. The TurboJPEG compressor is made once in the
 * constructor and reused, and if it could not be made, every JPEG request returns empty.
 */
#include "pictures/linux/LinuxImageEncoder.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/Log.h"

namespace zorvi {
namespace {

// What TurboJPEG allocates for the caller (the compressed picture).
struct TurboJpegBuffer {
  using Value = unsigned char*;
  static Value none() { return nullptr; }
  static bool isValid(Value buffer) { return buffer != nullptr; }
  static void close(Value buffer) { tjFree(buffer); }
};

// The pixels match the size, and the size is one both libraries take (their sizes are ints).
bool wholeImage(const PixelImage& image) {
  if (image.empty()) {
    return false;
  }
  const auto pixelCount = static_cast<unsigned long long>(image.width) * static_cast<unsigned long long>(image.height);
  // 1920 x 1080 gives 2,073,600 pixels and 8,294,400 bytes, well within INT_MAX, and the pixel
  // vector must be exactly that long.
  return pixelCount * PIXEL_BYTES <= INT_MAX && image.pixels.size() == pixelCount * PIXEL_BYTES;
}

}  // namespace

void LinuxImageEncoder::Compressor::close(Value handle) { tjDestroy(handle); }

LinuxImageEncoder::LinuxImageEncoder() : compressor_(tjInitCompress()) {
  if (!compressor_) {
    logEvent("pictures", std::string("tjInitCompress failed: ") + tjGetErrorStr2(nullptr));
  }
}

std::string LinuxImageEncoder::encode(const PixelImage& image, ImageFormat format, int jpegQuality) {
  if (!wholeImage(image)) {
    return {};
  }
  // Quality 0 becomes 1, and 150 becomes 100.
  std::string bytes = format == ImageFormat::Jpeg ? encodeJpeg(image, std::clamp(jpegQuality, 1, 100)) : encodePng(image);
  if (!bytes.empty()) {
    failures_.succeeded();
  }
  return bytes;
}

std::string LinuxImageEncoder::encodeJpeg(const PixelImage& image, int quality) {
  if (!compressor_) {
    return {};
  }
  unsigned char* compressed = nullptr;
  unsigned long size = 0;
  // TJPF_BGRX matches the picture's byte layout, so the pixels go in without conversion. The null
  // buffer lets TurboJPEG allocate one, which owned then frees on every path.
  const int result = tjCompress2(compressor_.get(), image.pixels.data(), image.width, static_cast<int>(image.stride()),
                                 image.height, TJPF_BGRX, &compressed, &size, TJSAMP_420, quality, 0);
  const Owned<TurboJpegBuffer> owned(compressed);
  if (result != 0 || !owned) {
    failed(std::string("tjCompress2 failed: ") + tjGetErrorStr2(compressor_.get()));
    return {};
  }
  return std::string(reinterpret_cast<const char*>(owned.get()), size);
}

std::string LinuxImageEncoder::encodePng(const PixelImage& image) {
  // The file holds three bytes a pixel: the unused fourth is left out here, as the simplified API
  // only takes pixels in the file's own layout.
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3);
  // Keeps blue, green and red and skips the fourth byte: pixel bytes 10 20 30 0 become 10 20 30.
  for (std::size_t pixel = 0, out = 0; out < rows.size(); pixel += PIXEL_BYTES, out += 3) {
    rows[out] = image.pixels[pixel];
    rows[out + 1] = image.pixels[pixel + 1];
    rows[out + 2] = image.pixels[pixel + 2];
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_BGR;
  // The buffer is sized for the largest PNG this image can make, and size then comes back as the
  // actual length used to trim it.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(png);
  std::string bytes(size, '\0');
  const bool written = png_image_write_to_memory(&png, bytes.data(), &size, 0, rows.data(), 0, nullptr) != 0;
  // The message is copied before png_image_free releases the library's state.
  const std::string reason = png.message;
  png_image_free(&png);
  if (!written) {
    failed("png_image_write_to_memory failed: " + reason);
    return {};
  }
  bytes.resize(size);
  return bytes;
}

void LinuxImageEncoder::failed(const std::string& why) {
  if (failures_.failed()) {
    logEvent("pictures", why);
  }
}

}  // namespace zorvi
