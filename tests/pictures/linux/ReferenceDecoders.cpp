/*
 * Decodes encoded bytes with TurboJPEG or libpng's simplified API into a blank PixelImage sized
 * from the file's header. The header's subsampling or format comes back beside the pixels. A
 * failure at the header, a blank image or a failed decode gives nullopt.
 */
#include "tests/pictures/linux/ReferenceDecoders.h"

#include <png.h>
#include <turbojpeg.h>

#include <memory>

namespace zorvi::test {

std::optional<ReadJpeg> readJpeg(const std::string& bytes) {
  // tjDestroy as the deleter frees the handle on every return below.
  const std::unique_ptr<void, int (*)(tjhandle)> decompressor(tjInitDecompress(), &tjDestroy);
  if (!decompressor) {
    return std::nullopt;
  }
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colourspace = 0;
  if (tjDecompressHeader3(decompressor.get(), data, bytes.size(), &width, &height, &subsampling, &colourspace) != 0) {
    return std::nullopt;
  }
  ReadJpeg read{blankImage(width, height), subsampling};
  // An empty image (zero or bad header size) is refused before decoding, and TJFLAG_STOPONWARNING
  // turns a warning into a failure instead of a partly decoded picture.
  if (read.image.empty() ||
      tjDecompress2(decompressor.get(), data, bytes.size(), read.image.pixels.data(), width,
                    static_cast<int>(read.image.stride()), height, TJPF_BGRX, TJFLAG_STOPONWARNING) != 0) {
    return std::nullopt;
  }
  return read;
}

std::optional<ReadPng> readPng(const std::string& bytes) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    return std::nullopt;
  }
  ReadPng read{blankImage(static_cast<int>(png.width), static_cast<int>(png.height)), png.format};
  // The file's own format was saved into read above, so overwriting it here only sets the layout
  // libpng writes into the buffer.
  png.format = PNG_FORMAT_BGRA;
  if (read.image.empty() || !png_image_finish_read(&png, nullptr, read.image.pixels.data(),
                                                   static_cast<png_int_32>(read.image.stride()), nullptr)) {
    // Releases the read begun above, which this early return would otherwise leave held.
    png_image_free(&png);
    return std::nullopt;
  }
  return read;
}

}  // namespace zorvi::test
