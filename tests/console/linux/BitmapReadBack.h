#pragma once
// The screenshot file read back: the 24-bit BMP's header fields and its pixels by screen place.

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace zorvi::test {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

inline void PrintTo(const Rgb& colour, std::ostream* out) {
  *out << "rgb(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue} << ")";
}

// A 24-bit BMP file's fields and pixels as the tests look at them.
class BitmapReadBack {
 public:
  explicit BitmapReadBack(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::size_t size() const { return bytes_.size(); }
  std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(bytes_.at(at) | bytes_.at(at + 1) << 8); }
  std::uint32_t u32(std::size_t at) const { return u16(at) | static_cast<std::uint32_t>(u16(at + 2)) << 16; }
  std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
  std::int32_t width() const { return i32(18); }
  std::int32_t height() const { return i32(22); }
  std::size_t rowBytes() const { return (static_cast<std::size_t>(width()) * 3 + 3) / 4 * 4; }

  // Screen row y is stored at file row height - 1 - y, blue first.
  std::size_t offsetOf(int x, int y) const {
    return u32(10) + rowBytes() * static_cast<std::size_t>(height() - 1 - y) + static_cast<std::size_t>(x) * 3;
  }
  Rgb pixel(int x, int y) const {
    const std::size_t at = offsetOf(x, y);
    return Rgb{bytes_.at(at + 2), bytes_.at(at + 1), bytes_.at(at)};
  }
  std::uint8_t byte(std::size_t at) const { return bytes_.at(at); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zorvi::test
