// GoogleTest before any X header: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "pictures/linux/X11ImagePixels.h"

#include "tests/pictures/linux/ClientXImage.h"

namespace zorvi {
namespace {

using test::ClientXImage;
using test::XImageLayout;

// An odd width, so that the packed 24-bit rows carry padding.
constexpr int WIDTH = 5;
// With WIDTH 5, packed 24-bit rows hold 15 bytes of pixels padded to 16, so a reader that ignores
// bytes_per_line drifts one byte a row by row 2.
constexpr int HEIGHT = 3;

class ReadLayoutTest : public testing::TestWithParam<XImageLayout> {};

TEST_P(ReadLayoutTest, GivesTopDownBlueGreenRedPixels) {
  ClientXImage source(GetParam(), WIDTH, HEIGHT);
  ASSERT_TRUE(source.initialised());
  // For every read layout, whatever its byte order, pixel size or mask placement, the result must
  // be top-down blue, green, red.
  const auto pixels = pixelsFromImage(source.image());
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->width, WIDTH);
  EXPECT_EQ(pixels->height, HEIGHT);
  // Exactly 5 x 3 pixels of PIXEL_BYTES each: no source padding may be carried into the result.
  ASSERT_EQ(pixels->pixels.size(), std::size_t{WIDTH * HEIGHT} * PIXEL_BYTES);
  for (int y = 0; y < HEIGHT; ++y) {
    for (int x = 0; x < WIDTH; ++x) {
      // The x,y streamed after each check names the pixel that differs.
      const std::uint8_t* pixel = pixels->row(y) + std::size_t{PIXEL_BYTES} * static_cast<std::size_t>(x);
      EXPECT_EQ(pixel[0], test::blueAt(x, y)) << x << "," << y;
      EXPECT_EQ(pixel[1], test::greenAt(x, y)) << x << "," << y;
      EXPECT_EQ(pixel[2], test::redAt(x, y)) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ReadLayoutTest, testing::ValuesIn(test::READ_LAYOUTS),
                         [](const testing::TestParamInfo<XImageLayout>& named) { return std::string(named.param.name); });

class RefusedLayoutTest : public testing::TestWithParam<XImageLayout> {};

TEST_P(RefusedLayoutTest, GivesNothing) {
  ClientXImage source(GetParam(), WIDTH, HEIGHT);
  // Asserting initialised first lays a refusal at pixelsFromImage's door rather than at XInitImage
  // rejecting the layout.
  ASSERT_TRUE(source.initialised());
  EXPECT_FALSE(pixelsFromImage(source.image()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, RefusedLayoutTest, testing::ValuesIn(test::REFUSED_LAYOUTS),
                         [](const testing::TestParamInfo<XImageLayout>& named) { return std::string(named.param.name); });

TEST(PixelsFromImage, AnEmptyImageGivesNothing) {
  // Width 0 gives bytes_per_line 0 and a one-byte buffer, so the refusal here comes from the empty
  // size and not from the format.
  ClientXImage source(test::READ_LAYOUTS[0], 0, HEIGHT);
  EXPECT_FALSE(pixelsFromImage(source.image()));
}

}  // namespace
}  // namespace zorvi
