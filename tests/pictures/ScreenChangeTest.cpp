// Change detection: a machine sends a new picture only when it differs from the last one sent.

#include <gtest/gtest.h>

#include "PixelFixtures.h"
#include "pictures/ScreenChange.h"

namespace zorvi {
namespace {

using picturetest::paint;
using picturetest::solidImage;

TEST(ScreenChange, OnlyAChangedColourOrSizeCounts) {
  ScreenChange change;
  const PixelImage grey = solidImage(40, 30, {90, 90, 90});
  EXPECT_TRUE(change.differs(grey)) << "nothing sent yet";
  change.take(grey);
  EXPECT_FALSE(change.differs(grey));

  PixelImage onePixel = grey;
  paint(onePixel, 39, 29, {90, 91, 90});
  EXPECT_TRUE(change.differs(onePixel)) << "the last pixel of the last row";

  PixelImage fourthByte = grey;
  fourthByte.pixels[3] = 0xFF;
  EXPECT_FALSE(change.differs(fourthByte)) << "the unused byte is not the screen";

  EXPECT_TRUE(change.differs(solidImage(30, 40, {90, 90, 90}))) << "same bytes, another shape";

  change.forget();
  EXPECT_TRUE(change.differs(grey)) << "forgotten: the next picture is sent";
}

}  // namespace
}  // namespace zorvi
