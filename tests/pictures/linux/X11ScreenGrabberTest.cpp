// GoogleTest before any X header: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "pictures/linux/X11ScreenGrabber.h"

#include "tests/console/linux/ScreenPainter.h"
#include "tests/input/linux/PrivateXvfb.h"
#include "tests/platform/RecordedLog.h"

namespace zorvi {
namespace {

using test::Rgb;

constexpr int SCREEN_WIDTH = 301;
constexpr int SCREEN_HEIGHT = 203;

Rgb pixelAt(const PixelImage& image, int x, int y) {
  const std::uint8_t* pixel = image.row(y) + static_cast<std::size_t>(x) * PIXEL_BYTES;
  return Rgb{pixel[2], pixel[1], pixel[0]};
}

class X11ScreenGrabberTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(xvfb.running()) << xvfb.failure();
    painter = std::make_unique<test::ScreenPainter>(xvfb.displayName());
    ASSERT_TRUE(painter->connected());
    grabber = X11ScreenGrabber::open(xvfb.displayName());
    ASSERT_TRUE(grabber);
  }

  test::PrivateXvfb xvfb{{SCREEN_WIDTH, SCREEN_HEIGHT, 24}};
  std::unique_ptr<test::ScreenPainter> painter;
  std::unique_ptr<X11ScreenGrabber> grabber;
};

TEST_F(X11ScreenGrabberTest, GivesTheWholeScreenAtTheServersSize) {
  const auto picture = grabber->grab();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, SCREEN_WIDTH);
  EXPECT_EQ(picture->height, SCREEN_HEIGHT);
  EXPECT_EQ(picture->pixels.size(), std::size_t{SCREEN_WIDTH * SCREEN_HEIGHT} * PIXEL_BYTES);
}

// Grab after grab on one connection, each colour exactly; the corners and a block's edges tell
// rows from columns and off-by-one.
TEST_F(X11ScreenGrabberTest, ReadsWhatIsOnTheScreenExactly) {
  for (const Rgb background : {Rgb{10, 20, 30}, Rgb{200, 150, 100}}) {
    painter->fill(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, background);
    painter->fill(0, 0, 1, 1, {255, 0, 0});
    painter->fill(SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, 1, 1, {0, 0, 255});
    painter->fill(100, 50, 40, 30, {1, 2, 3});

    const auto picture = grabber->grab();
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, SCREEN_WIDTH / 2, SCREEN_HEIGHT / 2), background);
    EXPECT_EQ(pixelAt(*picture, 0, 0), (Rgb{255, 0, 0}));
    EXPECT_EQ(pixelAt(*picture, SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1), (Rgb{0, 0, 255}));
    EXPECT_EQ(pixelAt(*picture, 100, 50), (Rgb{1, 2, 3}));
    EXPECT_EQ(pixelAt(*picture, 139, 79), (Rgb{1, 2, 3}));
    EXPECT_EQ(pixelAt(*picture, 99, 50), background);
    EXPECT_EQ(pixelAt(*picture, 140, 80), background);
  }
}

// The server ends under the grabber: nothing from then on, one line in the log, and the process
// (Xlib's default would end it) goes on, through the grabber's going too.
TEST_F(X11ScreenGrabberTest, AServerThatWentAwayGivesNothing) {
  ASSERT_TRUE(grabber->grab());
  test::RecordedLog log;
  painter.reset();
  xvfb.stop();
  EXPECT_FALSE(grabber->grab());
  EXPECT_FALSE(grabber->grab());
  EXPECT_EQ(log.lines, std::vector<std::string>{"pictures: screen not read: the X server went away"});
  grabber.reset();
}

struct ScreenDepth {
  const char* name;
  int depth;
  bool read;
  friend void PrintTo(const ScreenDepth& c, std::ostream* os) { *os << c.name; }
};

class ScreenDepthTest : public testing::TestWithParam<ScreenDepth> {};

TEST_P(ScreenDepthTest, OnlyTrueColourWithEightBitChannelsIsRead) {
  const test::PrivateXvfb xvfb({64, 48, GetParam().depth});
  ASSERT_TRUE(xvfb.running()) << xvfb.failure();
  const auto grabber = X11ScreenGrabber::open(xvfb.displayName());
  ASSERT_TRUE(grabber);
  test::RecordedLog log;
  for (int grab = 0; grab < 2; ++grab) {
    const auto picture = grabber->grab();
    EXPECT_EQ(picture.has_value(), GetParam().read);
    if (picture) {
      EXPECT_EQ(picture->width, 64);
      EXPECT_EQ(picture->height, 48);
    }
  }
  // A screen that cannot be read is told once, not at every grab.
  EXPECT_EQ(log.lines.size(), GetParam().read ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepthTest,
                         testing::Values(ScreenDepth{"true_colour_24", 24, true},
                                         ScreenDepth{"true_colour_16", 16, false},
                                         ScreenDepth{"ten_bit_channels_30", 30, false},
                                         ScreenDepth{"pseudo_colour_8", 8, false}),
                         [](const testing::TestParamInfo<ScreenDepth>& named) { return std::string(named.param.name); });

TEST(X11ScreenGrabberOpen, NoXServerGivesNothing) {
  EXPECT_FALSE(X11ScreenGrabber::open(":65000"));  // nothing listens there
}

}  // namespace
}  // namespace zorvi
