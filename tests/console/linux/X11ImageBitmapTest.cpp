// GoogleTest before any X header: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "console/linux/X11ImageBitmap.h"

#include <X11/Xutil.h>

#include <bit>
#include <vector>

namespace zorvi {
namespace {

constexpr int WIDTH = 3;   // 9 bytes a row in the file, padded to 12
constexpr int HEIGHT = 2;

// A different colour at every place, so a swapped row, column or channel shows.
std::uint8_t redAt(int x, int y) { return static_cast<std::uint8_t>(10 + x + 3 * y); }
std::uint8_t greenAt(int x, int y) { return static_cast<std::uint8_t>(100 + x + 3 * y); }
std::uint8_t blueAt(int x, int y) { return static_cast<std::uint8_t>(200 + x + 3 * y); }

struct ImageFormat {
  const char* name;
  int format;
  int depth;
  int bitsPerPixel;
  int byteOrder;
  unsigned long redMask;
  unsigned long greenMask;
  unsigned long blueMask;
  friend void PrintTo(const ImageFormat& c, std::ostream* os) { *os << c.name; }
};

// An image as the X server hands one out: each pixel's value from the masks, its bytes in the
// image's byte order, rows padded to 32 bits.
class ClientImage {
 public:
  explicit ClientImage(const ImageFormat& format, int width = WIDTH, int height = HEIGHT) {
    const int bytesPerPixel = format.bitsPerPixel / 8;
    image_.width = width;
    image_.height = height;
    image_.format = format.format;
    image_.byte_order = format.byteOrder;
    image_.bitmap_unit = 32;
    image_.bitmap_bit_order = MSBFirst;
    image_.bitmap_pad = 32;
    image_.depth = format.depth;
    image_.bits_per_pixel = format.bitsPerPixel;
    image_.bytes_per_line = (width * bytesPerPixel + 3) / 4 * 4;
    image_.red_mask = format.redMask;
    image_.green_mask = format.greenMask;
    image_.blue_mask = format.blueMask;
    data_.assign(static_cast<std::size_t>(image_.bytes_per_line * height) + 1, '\0');
    image_.data = data_.data();
    initialised_ = XInitImage(&image_) != 0;
    for (int y = 0; y < height && format.format == ZPixmap; ++y) {
      for (int x = 0; x < width; ++x) {
        // At depth 32 the byte above the channels is alpha, fully opaque; it must not leak in.
        const unsigned long alpha = format.depth == 32 ? 0xFF000000 : 0;
        const unsigned long value = alpha | place(redAt(x, y), format.redMask) |
                                    place(greenAt(x, y), format.greenMask) | place(blueAt(x, y), format.blueMask);
        char* at = data_.data() + y * image_.bytes_per_line + x * bytesPerPixel;
        for (int i = 0; i < bytesPerPixel; ++i) {
          const int shift = 8 * (format.byteOrder == LSBFirst ? i : bytesPerPixel - 1 - i);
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

class ConvertedFormatTest : public testing::TestWithParam<ImageFormat> {};

TEST_P(ConvertedFormatTest, GivesBottomUpBlueGreenRedRowsWithZeroPadding) {
  ClientImage source(GetParam());
  ASSERT_TRUE(source.initialised());
  const auto bitmap = bitmapFromImage(source.image());
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->layout.width, WIDTH);
  EXPECT_EQ(bitmap->layout.height, HEIGHT);
  EXPECT_EQ(bitmap->layout.bitsPerPixel, 24);
  ASSERT_EQ(bitmap->layout.rowBytes, 12u);
  ASSERT_EQ(bitmap->pixels.size(), 24u);
  for (int y = 0; y < HEIGHT; ++y) {
    const std::size_t row = 12u * static_cast<std::size_t>(HEIGHT - 1 - y);
    for (int x = 0; x < WIDTH; ++x) {
      const std::size_t at = row + 3u * static_cast<std::size_t>(x);
      EXPECT_EQ(bitmap->pixels[at], blueAt(x, y)) << x << "," << y;
      EXPECT_EQ(bitmap->pixels[at + 1], greenAt(x, y)) << x << "," << y;
      EXPECT_EQ(bitmap->pixels[at + 2], redAt(x, y)) << x << "," << y;
    }
    for (std::size_t pad = 9; pad < 12; ++pad) {
      EXPECT_EQ(bitmap->pixels[row + pad], 0) << "row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ConvertedFormatTest,
    testing::Values(ImageFormat{"depth24_in_32_bits", ZPixmap, 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
                    ImageFormat{"depth24_in_32_bits_msb_first", ZPixmap, 24, 32, MSBFirst, 0xFF0000, 0xFF00, 0xFF},
                    ImageFormat{"packed_24_bits", ZPixmap, 24, 24, LSBFirst, 0xFF0000, 0xFF00, 0xFF},
                    ImageFormat{"packed_24_bits_msb_first", ZPixmap, 24, 24, MSBFirst, 0xFF0000, 0xFF00, 0xFF},
                    ImageFormat{"blue_in_the_high_byte", ZPixmap, 24, 32, LSBFirst, 0xFF, 0xFF00, 0xFF0000},
                    ImageFormat{"depth32_with_alpha", ZPixmap, 32, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF}),
    [](const testing::TestParamInfo<ImageFormat>& named) { return std::string(named.param.name); });

class RefusedFormatTest : public testing::TestWithParam<ImageFormat> {};

TEST_P(RefusedFormatTest, GivesNothing) {
  ClientImage source(GetParam());
  ASSERT_TRUE(source.initialised());
  EXPECT_FALSE(bitmapFromImage(source.image()));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, RefusedFormatTest,
    testing::Values(ImageFormat{"sixteen_bits_565", ZPixmap, 16, 16, LSBFirst, 0xF800, 0x7E0, 0x1F},
                    ImageFormat{"ten_bit_channels_of_depth_30", ZPixmap, 30, 32, LSBFirst, 0x3FF00000, 0xFFC00, 0x3FF},
                    ImageFormat{"eight_bit_palette_indexes", ZPixmap, 8, 8, LSBFirst, 0, 0, 0},
                    ImageFormat{"no_channel_masks", ZPixmap, 24, 32, LSBFirst, 0, 0, 0},
                    ImageFormat{"split_mask", ZPixmap, 24, 32, LSBFirst, 0xF0F000, 0xFF00, 0xFF},
                    ImageFormat{"plane_by_plane_image", XYPixmap, 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF}),
    [](const testing::TestParamInfo<ImageFormat>& named) { return std::string(named.param.name); });

TEST(BitmapFromImage, AnEmptyImageGivesNothing) {
  const ImageFormat format{"empty", ZPixmap, 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF};
  ClientImage source(format, 0, HEIGHT);
  EXPECT_FALSE(bitmapFromImage(source.image()));
}

}  // namespace
}  // namespace zorvi
