// GoogleTest before any X header: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "console/linux/X11ImageBitmap.h"

#include "tests/pictures/linux/ClientXImage.h"

namespace zorvi {
namespace {

using test::blueAt;
using test::ClientXImage;
using test::greenAt;
using test::redAt;
using test::XImageLayout;

constexpr int WIDTH = 3;   // 9 bytes a row in the file, padded to 12
constexpr int HEIGHT = 2;

// Runs over every layout in READ_LAYOUTS; each must convert to the same 24-bit file rows.
class ConvertedFormatTest : public testing::TestWithParam<XImageLayout> {};

TEST_P(ConvertedFormatTest, GivesBottomUpBlueGreenRedRowsWithZeroPadding) {
  ClientXImage source(GetParam(), WIDTH, HEIGHT);
  ASSERT_TRUE(source.initialised());
  const auto bitmap = bitmapFromImage(source.image());
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->layout.width, WIDTH);
  EXPECT_EQ(bitmap->layout.height, HEIGHT);
  EXPECT_EQ(bitmap->layout.bitsPerPixel, 24);
  ASSERT_EQ(bitmap->layout.rowBytes, 12u);
  // Two rows of 12 bytes each.
  ASSERT_EQ(bitmap->pixels.size(), 24u);
  for (int y = 0; y < HEIGHT; ++y) {
    // Rows are stored bottom-up: screen row 0 starts at byte 12, screen row 1 at byte 0.
    const std::size_t row = 12u * static_cast<std::size_t>(HEIGHT - 1 - y);
    for (int x = 0; x < WIDTH; ++x) {
      // Three bytes a pixel, in blue, green, red order; pixel 2 of screen row 0 starts at byte 12
      // + 6 = 18.
      const std::size_t at = row + 3u * static_cast<std::size_t>(x);
      EXPECT_EQ(bitmap->pixels[at], blueAt(x, y)) << x << "," << y;
      EXPECT_EQ(bitmap->pixels[at + 1], greenAt(x, y)) << x << "," << y;
      EXPECT_EQ(bitmap->pixels[at + 2], redAt(x, y)) << x << "," << y;
    }
    // Bytes 9 to 11 of each row are padding and must be zero.
    for (std::size_t pad = 9; pad < 12; ++pad) {
      EXPECT_EQ(bitmap->pixels[row + pad], 0) << "row " << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ConvertedFormatTest, testing::ValuesIn(test::READ_LAYOUTS),
                         [](const testing::TestParamInfo<XImageLayout>& named) { return std::string(named.param.name); });

class RefusedFormatTest : public testing::TestWithParam<XImageLayout> {};

// Each layout in REFUSED_LAYOUTS must give no bitmap at all.
TEST_P(RefusedFormatTest, GivesNothing) {
  ClientXImage source(GetParam(), WIDTH, HEIGHT);
  ASSERT_TRUE(source.initialised());
  EXPECT_FALSE(bitmapFromImage(source.image()));
}

INSTANTIATE_TEST_SUITE_P(Formats, RefusedFormatTest, testing::ValuesIn(test::REFUSED_LAYOUTS),
                         [](const testing::TestParamInfo<XImageLayout>& named) { return std::string(named.param.name); });

TEST(BitmapFromImage, AnEmptyImageGivesNothing) {
  const XImageLayout layout{"empty", ZPixmap, 24, 32, LSBFirst, 0xFF0000, 0xFF00, 0xFF};
  // Zero pixels wide, two rows high: bitmapFromImage must give nothing.
  ClientXImage source(layout, 0, HEIGHT);
  EXPECT_FALSE(bitmapFromImage(source.image()));
}

}  // namespace
}  // namespace zorvi
