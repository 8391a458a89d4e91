#pragma once
// An X image built on the client side in a chosen format, as the X server would hand one out: for
// the tests of what reads screen images (the room view's pixels, the screenshot's bitmap). Each
// place has its own colour, so a swapped row, column or channel shows.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdint>
#include <ostream>
#include <vector>

namespace zorvi::test {

inline std::uint8_t redAt(int x, int y) { return static_cast<std::uint8_t>(10 + x + 3 * y); }
inline std::uint8_t greenAt(int x, int y) { return static_cast<std::uint8_t>(100 + x + 3 * y); }
inline std::uint8_t blueAt(int x, int y) { return static_cast<std::uint8_t>(200 + x + 3 * y); }

struct XImageLayout {
  const char* name;
  int format;
  int depth;
  int bitsPerPixel;
  int byteOrder;
  unsigned long redMask;
  unsigned long greenMask;
  unsigned long blueMask;
  friend void PrintTo(const XImageLayout& c, std::ostream* os) { *os << c.name; }
};

// Each pixel's value from the masks, its bytes in the image's byte order, rows padded to 32 bits.
class ClientXImage {
 public:
  ClientXImage(const XImageLayout& layout, int width, int height) {
    const int bytesPerPixel = layout.bitsPerPixel / 8;
    image_.width = width;
    image_.height = height;
    image_.format = layout.format;
    image_.byte_order = layout.byteOrder;
    image_.bitmap_unit = 32;
    image_.bitmap_bit_order = MSBFirst;
    image_.bitmap_pad = 32;
    image_.depth = layout.depth;
    image_.bits_per_pixel = layout.bitsPerPixel;
    image_.bytes_per_line = (width * bytesPerPixel + 3) / 4 * 4;
    image_.red_mask = layout.redMask;
    image_.green_mask = layout.greenMask;
    image_.blue_mask = layout.blueMask;
    data_.assign(static_cast<std::size_t>(image_.bytes_per_line * height) + 1, '\0');
    image_.data = data_.data();
    initialised_ = XInitImage(&image_) != 0;
    for (int y = 0; y < height && layout.format == ZPixmap; ++y) {
      for (int x = 0; x < width; ++x) {
        // At depth 32 the byte above the channels is alpha, fully opaque; it must not leak in.
        const unsigned long alpha = layout.depth == 32 ? 0xFF000000 : 0;
        const unsigned long value = alpha | place(redAt(x, y), layout.redMask) |
                                    place(greenAt(x, y), layout.greenMask) | place(blueAt(x, y), layout.blueMask);
        char* at = data_.data() + y * image_.bytes_per_line + x * bytesPerPixel;
        for (int i = 0; i < bytesPerPixel; ++i) {
          const int shift = 8 * (layout.byteOrder == LSBFirst ? i : bytesPerPixel - 1 - i);
          at[i] = static_cast<char>((value >> shift) & 0xFF);
        }
      }
    }
  }

  bool initialised() const { return initialised_; }
  XImage& image() { return image_; }

 private:
  static unsigned long place(std::uint8_t channel, unsigned long mask) {
    return mask == 0 ? 0 : (static_cast<unsigned long>(channel) << std::countr_zero(mask)) & mask;
  }

  XImage image_{};
  std::vector<char> data_;
  bool initialised_ = false;
};

// The formats a TrueColor screen with 8-bit channels gives, and ones it does not.
inline const XImageLayout READ_LAYOUTS[] = {
    {"depth24_in_32_bits", ZPixmap, 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
    {"depth24_in_32_bits_msb_first", ZPixmap, 24, 32, MSBFirst, 0xFF0000, 0xFF00, 0xFF},
    {"packed_24_bits", ZPixmap, 24, 24, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
    {"packed_24_bits_msb_first", ZPixmap, 24, 24, MSBFirst, 0xFF0000, 0xFF00, 0xFF},
    {"blue_in_the_high_byte", ZPixmap, 24, 32, LSBFirst, 0xFF, 0xFF00, 0xFF0000},
    {"depth32_with_alpha", ZPixmap, 32, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
};
inline const XImageLayout REFUSED_LAYOUTS[] = {
    {"sixteen_bits_565", ZPixmap, 16, 16, LSBFirst, 0xF800, 0x7E0, 0x1F},
    {"ten_bit_channels_of_depth_30", ZPixmap, 30, 32, LSBFirst, 0x3FF00000, 0xFFC00, 0x3FF},
    {"eight_bit_palette_indexes", ZPixmap, 8, 8, LSBFirst, 0, 0, 0},
    {"no_channel_masks", ZPixmap, 24, 32, LSBFirst, 0, 0, 0},
    {"split_mask", ZPixmap, 24, 32, LSBFirst, 0xF0F000, 0xFF00, 0xFF},
    {"plane_by_plane_image", XYPixmap, 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
};

}  // namespace zorvi::test
