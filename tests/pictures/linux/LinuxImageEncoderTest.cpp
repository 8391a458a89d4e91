/*
 * Encodes the shared sample picture with the Linux encoder and reads the result back through the
 * libraries' own decoders in ReferenceDecoders. A PNG must give identical colours, and a JPEG must
 * stay within the shared error limits and use 4:2:0 subsampling. Further tests compare sizes and
 * errors at two qualities, and compare the output at out-of-range qualities with the output at
 * their clamped values byte for byte. Images whose size and byte count disagree must each encode
 * to an empty string, and the same encoder must still encode the sample afterwards.
 */
#include "pictures/linux/LinuxImageEncoder.h"

#include <gtest/gtest.h>

#include <png.h>
#include <turbojpeg.h>

#include "tests/pictures/PictureBytes.h"
#include "tests/pictures/SamplePicture.h"
#include "tests/pictures/linux/ReferenceDecoders.h"

namespace zorvi {
namespace {

using test::colourError;
using test::samplePicture;

constexpr int TESTED_QUALITY = test::JPEG_TESTED_QUALITY;

TEST(LinuxImageEncoder, PngIsEightBitRgbAndReadsBackExactly) {
  LinuxImageEncoder encoder;
  const std::string png = encoder.encode(samplePicture(), ImageFormat::Png, TESTED_QUALITY);
  EXPECT_TRUE(test::startsWithBytes(png, test::PNG_SIGNATURE));
  EXPECT_TRUE(test::endsWithBytes(png, test::PNG_IEND));
  const auto header = test::pngHeader(png);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->bitDepth, 8);
  // Colour type 2 is truecolour RGB without alpha, so the fourth byte of each sample pixel must
  // not reach the file.
  EXPECT_EQ(header->colourType, 2);

  const auto read = test::readPng(png);
  ASSERT_TRUE(read);
  // This is the format the file declares, kept by readPng before it asks libpng for BGRA, so the
  // check is on the file and not on the read buffer.
  EXPECT_EQ(read->format, static_cast<unsigned>(PNG_FORMAT_RGB));
  EXPECT_EQ(read->image.width, test::SAMPLE_WIDTH);
  EXPECT_EQ(read->image.height, test::SAMPLE_HEIGHT);
  EXPECT_TRUE(test::sameColours(read->image, samplePicture()));
}

TEST(LinuxImageEncoder, JpegIsFourTwoZeroAndReadsBackWithinTheTolerance) {
  LinuxImageEncoder encoder;
  const std::string jpeg = encoder.encode(samplePicture(), ImageFormat::Jpeg, TESTED_QUALITY);
  EXPECT_TRUE(test::startsWithBytes(jpeg, test::JPEG_START));
  EXPECT_TRUE(test::endsWithBytes(jpeg, test::JPEG_END));

  const auto read = test::readJpeg(jpeg);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->subsampling, TJSAMP_420);
  ASSERT_EQ(read->image.width, test::SAMPLE_WIDTH);
  ASSERT_EQ(read->image.height, test::SAMPLE_HEIGHT);
  const test::ColourError error = colourError(samplePicture(), read->image);
  EXPECT_LE(error.meanAbsolute, test::JPEG_MEAN_ERROR_LIMIT);
  EXPECT_LE(error.largest, test::JPEG_LARGEST_ERROR_LIMIT);
  EXPECT_GT(error.largest, 0);  // lossy: the original handed back would not be
  EXPECT_LE(test::smoothColourError(samplePicture(), read->image).largest, test::JPEG_SMOOTH_ERROR_LIMIT);
}

TEST(LinuxImageEncoder, JpegQualityIsHonoured) {
  LinuxImageEncoder encoder;
  const std::string low = encoder.encode(samplePicture(), ImageFormat::Jpeg, 20);
  const std::string high = encoder.encode(samplePicture(), ImageFormat::Jpeg, 95);
  // Only the ordering is relied on: the quality 20 file must be smaller and its mean error larger
  // than at 95, with no particular sizes expected.
  EXPECT_LT(low.size(), high.size());
  const auto lowRead = test::readJpeg(low);
  const auto highRead = test::readJpeg(high);
  ASSERT_TRUE(lowRead);
  ASSERT_TRUE(highRead);
  EXPECT_GT(colourError(samplePicture(), lowRead->image).meanAbsolute,
            colourError(samplePicture(), highRead->image).meanAbsolute);
}

// Qualities outside 1-100 are taken as the nearest one, not refused.
TEST(LinuxImageEncoder, QualityOutsideTheRangeIsClamped) {
  LinuxImageEncoder encoder;
  // Equal strings mean byte-identical files, which also needs the encoder to give the same bytes
  // each time for one quality.
  EXPECT_EQ(encoder.encode(samplePicture(), ImageFormat::Jpeg, 0),
            encoder.encode(samplePicture(), ImageFormat::Jpeg, 1));
  EXPECT_EQ(encoder.encode(samplePicture(), ImageFormat::Jpeg, 250),
            encoder.encode(samplePicture(), ImageFormat::Jpeg, 100));
}

struct InconsistentImage {
  const char* name;
  PixelImage image;
  friend void PrintTo(const InconsistentImage& c, std::ostream* os) { *os << c.name; }
};

// The byte count is set apart from the size, so it can disagree with it; each byte is 0x40. For 4
// x 4 the cases take 64 bytes as the match, so 63 and 65 are one off either way.
PixelImage withPixels(int width, int height, std::size_t bytes) {
  PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(bytes, 0x40);
  return image;
}

class InconsistentImageTest : public testing::TestWithParam<InconsistentImage> {};

TEST_P(InconsistentImageTest, EncodesToNothingAndTheEncoderGoesOn) {
  LinuxImageEncoder encoder;
  EXPECT_TRUE(encoder.encode(GetParam().image, ImageFormat::Jpeg, TESTED_QUALITY).empty());
  EXPECT_TRUE(encoder.encode(GetParam().image, ImageFormat::Png, TESTED_QUALITY).empty());
  // Encoding the sample after the two refusals shows that a refused image leaves the encoder
  // usable.
  EXPECT_FALSE(encoder.encode(samplePicture(), ImageFormat::Jpeg, TESTED_QUALITY).empty());
}

// In negative_height the 64 bytes match 4 x 4 and only the sign is wrong. The lambda makes each
// case's name the test's suffix, for example .../one_byte_short.
INSTANTIATE_TEST_SUITE_P(Images, InconsistentImageTest,
                         testing::Values(InconsistentImage{"no_pixels", PixelImage{}},
                                         InconsistentImage{"zero_width", withPixels(0, 4, 0)},
                                         InconsistentImage{"negative_height", withPixels(4, -4, 64)},
                                         InconsistentImage{"one_byte_short", withPixels(4, 4, 63)},
                                         InconsistentImage{"one_byte_over", withPixels(4, 4, 65)}),
                         [](const testing::TestParamInfo<InconsistentImage>& named) {
                           return std::string(named.param.name);
                         });

}  // namespace
}  // namespace zorvi
