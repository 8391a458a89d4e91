#pragma once
// Looking into the files the encoders write, for the codec tests: their first and last bytes, the
// PNG header's fields, and where a JPEG's frame header (its size) sits, to be damaged on purpose.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zorvi::test {

inline bool startsWithBytes(std::string_view bytes, std::string_view start) { return bytes.substr(0, start.size()) == start; }

inline bool endsWithBytes(std::string_view bytes, std::string_view end) {
  return bytes.size() >= end.size() && bytes.substr(bytes.size() - end.size()) == end;
}

inline const std::string JPEG_START("\xFF\xD8\xFF", 3);
inline const std::string JPEG_END("\xFF\xD9", 2);
inline const std::string PNG_SIGNATURE("\x89PNG\r\n\x1A\n", 8);
inline const std::string PNG_IEND("\0\0\0\0IEND\xAE\x42\x60\x82", 12);

inline std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
}

// The IHDR chunk comes first: its width, height, bit depth and colour type (2: RGB).
struct PngHeader {
  std::uint32_t width;
  std::uint32_t height;
  int bitDepth;
  int colourType;
};

inline std::optional<PngHeader> pngHeader(std::string_view bytes) {
  if (bytes.size() < 33 || bytes.substr(12, 4) != "IHDR") {
    return std::nullopt;
  }
  return PngHeader{bigEndian32(bytes, 16), bigEndian32(bytes, 20), static_cast<std::uint8_t>(bytes[24]),
                   static_cast<std::uint8_t>(bytes[25])};
}

// Where the frame header's height (two bytes, then two of width) sits: the segments after the start
// of image are walked by their lengths up to the first start of frame (0xC0-0xC3).
inline std::optional<std::size_t> jpegFrameSize(std::string_view bytes) {
  std::size_t at = 2;
  while (at + 4 <= bytes.size() && static_cast<std::uint8_t>(bytes[at]) == 0xFF) {
    const auto marker = static_cast<std::uint8_t>(bytes[at + 1]);
    const std::size_t length = static_cast<std::size_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8 |
                               static_cast<std::uint8_t>(bytes[at + 3]);
    if (marker >= 0xC0 && marker <= 0xC3) {
      return at + 5;  // marker (2), length (2), sample precision (1)
    }
    at += 2 + length;
  }
  return std::nullopt;
}

}  // namespace zorvi::test
