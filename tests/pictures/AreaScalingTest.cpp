// Scaling a screen down for the room view: the size kept within the bound at the screen's aspect
// ratio, and the area filter's averages on fixtures whose right answer is known.

#include <gtest/gtest.h>

#include "PixelFixtures.h"
#include "pictures/AreaScaling.h"

namespace zorvi {
namespace {

using picturetest::Colour;
using picturetest::colourAt;
using picturetest::paint;
using picturetest::solidImage;

struct FitCase {
  int width, height, maxWidth, maxHeight;
  FittedSize expected;
};

TEST(FitWithin, KeepsTheAspectRatioWithinTheBoundAndNeverEnlarges) {
  const FitCase cases[] = {
      {1920, 1080, 320, 240, {320, 180}},    // 16:9 limited by width
      {1280, 1024, 320, 180, {225, 180}},    // 5:4 limited by height
      {1600, 900, 1280, 1024, {1280, 720}},  // the enlarged view
      {1080, 1920, 320, 180, {101, 180}},    // a portrait screen
      {3840, 2160, 320, 180, {320, 180}},    // exactly the same ratio
      {800, 600, 1280, 1024, {800, 600}},    // smaller than the bound: unchanged
      {1920, 1080, 1920, 1080, {1920, 1080}},
      {10000, 10, 100, 100, {100, 1}},       // a sliver keeps at least one pixel
      {0, 1080, 320, 180, {0, 0}},
      {1920, 1080, 0, 180, {0, 0}},
  };
  for (const FitCase& fit : cases) {
    EXPECT_EQ(fitWithin(fit.width, fit.height, fit.maxWidth, fit.maxHeight), fit.expected)
        << fit.width << "x" << fit.height << " within " << fit.maxWidth << "x" << fit.maxHeight;
  }
}

TEST(ScaleByArea, KeepsAFlatColourExactAtAnyRatio) {
  const Colour teal{200, 128, 7};
  const FittedSize sizes[] = {{320, 180}, {7, 5}, {1, 1}, {640, 360}, {333, 101}};
  const PixelImage screen = solidImage(1920, 1080, teal);
  for (const FittedSize size : sizes) {
    const PixelImage scaled = scaleByArea(screen, size);
    ASSERT_EQ(scaled.width, size.width);
    ASSERT_EQ(scaled.height, size.height);
    for (int y = 0; y < scaled.height; ++y) {
      for (int x = 0; x < scaled.width; ++x) {
        ASSERT_EQ(colourAt(scaled, x, y), teal) << size.width << "x" << size.height << " at " << x << "," << y;
      }
    }
  }
}

TEST(ScaleByArea, AThinLineFadesInProportionInsteadOfVanishing) {
  // A one-pixel white column on black, halved: the pixel that covered it is half white, the
  // others stay black. Picking every second pixel would lose the line at odd positions.
  PixelImage screen = solidImage(8, 4, {0, 0, 0});
  for (int y = 0; y < 4; ++y) {
    paint(screen, 5, y, {255, 255, 255});
  }
  const PixelImage scaled = scaleByArea(screen, {4, 2});
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(colourAt(scaled, 0, y), (Colour{0, 0, 0}));
    EXPECT_EQ(colourAt(scaled, 2, y), (Colour{128, 128, 128}));  // 255/2 rounded
    EXPECT_EQ(colourAt(scaled, 3, y), (Colour{0, 0, 0}));
  }
}

TEST(ScaleByArea, WeighsPixelsByTheFractionEachCovers) {
  // Three source columns onto two: the first result covers column 0 whole and half of column 1.
  PixelImage screen = blankImage(3, 1);
  paint(screen, 0, 0, {30, 0, 0});
  paint(screen, 1, 0, {90, 0, 0});
  paint(screen, 2, 0, {150, 0, 0});
  const PixelImage scaled = scaleByArea(screen, {2, 1});
  EXPECT_EQ(colourAt(scaled, 0, 0).blue, 50);   // (30 + 90/2) / 1.5
  EXPECT_EQ(colourAt(scaled, 1, 0).blue, 130);  // (90/2 + 150) / 1.5
}

TEST(ScaleByArea, AFineCheckerboardBecomesItsAverageGrey) {
  PixelImage screen = blankImage(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      paint(screen, x, y, (x + y) % 2 == 0 ? Colour{255, 255, 255} : Colour{0, 0, 0});
    }
  }
  const PixelImage scaled = scaleByArea(screen, {16, 16});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(colourAt(scaled, x, y), (Colour{128, 128, 128})) << x << "," << y;
    }
  }
}

TEST(ScaleByArea, TheSameSizeIsAnExactCopyAndNothingGivesNothing) {
  PixelImage screen = blankImage(5, 3);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      paint(screen, x, y, {static_cast<std::uint8_t>(x * 40), static_cast<std::uint8_t>(y * 90), 17});
    }
  }
  const PixelImage copy = scaleByArea(screen, {5, 3});
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) {
      EXPECT_EQ(colourAt(copy, x, y), colourAt(screen, x, y));
    }
  }
  EXPECT_EQ(scaleByArea(screen, {10, 6}).width, 5) << "never larger than the source";
  EXPECT_TRUE(scaleByArea(PixelImage{}, {4, 4}).empty());
  EXPECT_TRUE(scaleByArea(screen, {0, 3}).empty());
}

}  // namespace
}  // namespace zorvi
