/*
 * Tests the WIC encoder and decoder in a single-threaded COM apartment. PNG and JPEG files are
 * checked by their bytes and headers and decoded back. Decoding must be repeatable and bounded by
 * a pixel count, and must refuse malformed, foreign or damaged input while the same decoder keeps
 * working. The fixture's members are built in declaration order, so the apartment is entered
 * before the codecs are created. Two tests on worker threads cover the multithreaded apartment and
 * a thread with no apartment, where creating either codec fails with one log line. RecordedLog
 * catches log lines so the number of reported failures can be checked.
 */
#include "pictures/win32/WicImageCodec.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shlwapi.h>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "platform/win32/ComApartment.h"
#include "tests/pictures/PictureBytes.h"
#include "tests/pictures/SamplePicture.h"
#include "tests/platform/RecordedLog.h"

namespace zorvi {
namespace {

using test::colourError;
using test::samplePicture;
using test::sameColours;

constexpr int TESTED_QUALITY = test::JPEG_TESTED_QUALITY;

class WicCodecTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(com.entered());
    ASSERT_TRUE(encoder);
    ASSERT_TRUE(decoder);
  }

  std::string encoded(ImageFormat format, int quality = TESTED_QUALITY) {
    return encoder->encode(samplePicture(), format, quality);
  }

  // Declared before the codecs so their creation happens inside the apartment; destruction runs in
  // reverse, releasing the codecs before the apartment is left.
  const ComApartment com{ComApartmentKind::ApartmentThreaded};
  const std::unique_ptr<WicImageEncoder> encoder = WicImageEncoder::create();
  const std::unique_ptr<WicImageDecoder> decoder = WicImageDecoder::create();
};

TEST_F(WicCodecTest, PngIsTwentyFourBitRgbAndComesBackExactly) {
  const std::string png = encoded(ImageFormat::Png);
  EXPECT_TRUE(test::startsWithBytes(png, test::PNG_SIGNATURE));
  EXPECT_TRUE(test::endsWithBytes(png, test::PNG_IEND));
  const auto header = test::pngHeader(png);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, static_cast<std::uint32_t>(test::SAMPLE_WIDTH));
  EXPECT_EQ(header->height, static_cast<std::uint32_t>(test::SAMPLE_HEIGHT));
  EXPECT_EQ(header->bitDepth, 8);
  EXPECT_EQ(header->colourType, 2);  // RGB: the fourth byte is not written as alpha

  // The limit is exactly the sample's pixel count; AtMostMaxPixelsAreDecoded shows that one fewer
  // is refused.
  const auto decoded = decoder->decode(png, test::SAMPLE_WIDTH * test::SAMPLE_HEIGHT);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, test::SAMPLE_WIDTH);
  EXPECT_EQ(decoded->height, test::SAMPLE_HEIGHT);
  EXPECT_EQ(decoded->pixels.size(), samplePicture().pixels.size());
  EXPECT_TRUE(sameColours(*decoded, samplePicture()));
}

// The quality asked for is written as WIC's "ImageQuality" option; Wine's encoder takes the option
// and applies none (every quality gives the same file), so its effect is tested with
// libjpeg-turbo's encoder (tests/pictures/linux) and shows here only on Windows.
TEST_F(WicCodecTest, JpegComesBackWithinTheTolerance) {
  const std::string jpeg = encoded(ImageFormat::Jpeg);
  EXPECT_TRUE(test::startsWithBytes(jpeg, test::JPEG_START));
  EXPECT_TRUE(test::endsWithBytes(jpeg, test::JPEG_END));

  const auto decoded = decoder->decode(jpeg, test::SAMPLE_WIDTH * test::SAMPLE_HEIGHT);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, test::SAMPLE_WIDTH);
  ASSERT_EQ(decoded->height, test::SAMPLE_HEIGHT);
  const test::ColourError error = colourError(samplePicture(), *decoded);
  EXPECT_LE(error.meanAbsolute, test::JPEG_MEAN_ERROR_LIMIT);
  EXPECT_LE(error.largest, test::JPEG_LARGEST_ERROR_LIMIT);
  EXPECT_GT(error.largest, 0);  // lossy: the original handed back would not be
  EXPECT_LE(test::smoothColourError(samplePicture(), *decoded).largest, test::JPEG_SMOOTH_ERROR_LIMIT);
}

TEST_F(WicCodecTest, DecodingIsDeterministicToTheFourthByte) {
  for (const ImageFormat format : {ImageFormat::Jpeg, ImageFormat::Png}) {
    const std::string bytes = encoded(format);
    const auto first = decoder->decode(bytes, 1'000'000);
    const auto second = decoder->decode(bytes, 1'000'000);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // Whole pixel vectors are compared, so every byte of each pixel counts, the fourth included,
    // not only the three colours.
    EXPECT_EQ(first->pixels, second->pixels);
  }
}

TEST_F(WicCodecTest, AtMostMaxPixelsAreDecoded) {
  constexpr long long SAMPLE_PIXELS = test::SAMPLE_WIDTH * test::SAMPLE_HEIGHT;
  for (const ImageFormat format : {ImageFormat::Jpeg, ImageFormat::Png}) {
    const std::string bytes = encoded(format);
    EXPECT_TRUE(decoder->decode(bytes, SAMPLE_PIXELS));
    // The limit is inclusive: width times height equal to it passes, one less fails, and 0 refuses
    // every picture.
    EXPECT_FALSE(decoder->decode(bytes, SAMPLE_PIXELS - 1));
    EXPECT_FALSE(decoder->decode(bytes, 0));
  }
}

// A frame header that claims 65535 x 65535 pixels: refused from the header, before the 17 GB
// those pixels would need are asked for.
TEST_F(WicCodecTest, AHugeSizeInTheHeaderIsRefusedBeforeDecoding) {
  std::string jpeg = encoded(ImageFormat::Jpeg);
  // The offset returned is where the frame header's height and width begin. Writing four 0xFF
  // bytes there makes both 65535, about 4.29 billion pixels, far over the limit of 16000 x 16000 =
  // 256 million.
  const auto size = test::jpegFrameSize(jpeg);
  ASSERT_TRUE(size);
  jpeg.replace(*size, 4, "\xFF\xFF\xFF\xFF", 4);
  EXPECT_FALSE(decoder->decode(jpeg, 16'000LL * 16'000));
}

struct RefusedBytes {
  const char* name;
  // Each case builds its bytes from freshly encoded files, so damage can be made to real JPEG and
  // PNG data.
  std::function<std::string(const std::string& jpeg, const std::string& png)> make;
  friend void PrintTo(const RefusedBytes& c, std::ostream* os) { *os << c.name; }
};

// A whole 1 x 1 BMP: a picture WIC itself reads, but not one of the two formats.
const std::string BMP_FILE(
    "BM\x3A\0\0\0\0\0\0\0\x36\0\0\0"
    "\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0\x13\x0B\0\0\x13\x0B\0\0\0\0\0\0\0\0\0\0"
    "\x10\x20\x30\0",
    58);

std::string damagedAt(std::string bytes, std::size_t at) {
  // XOR with the nonzero 0x5A always changes the byte, and the copy taken by value leaves the
  // caller's file intact.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  return bytes;
}

class RefusedBytesTest : public WicCodecTest, public testing::WithParamInterface<RefusedBytes> {};

TEST_P(RefusedBytesTest, GivesNothingAndTheDecoderGoesOn) {
  const std::string jpeg = encoded(ImageFormat::Jpeg);
  const std::string png = encoded(ImageFormat::Png);
  test::RecordedLog log;
  EXPECT_FALSE(decoder->decode(GetParam().make(jpeg, png), 1'000'000));
  // Some refusals may log nothing, but none may log more than one line.
  EXPECT_LE(log.lines.size(), 1u);
  // A good PNG decoding afterwards shows the refusal left the decoder usable.
  EXPECT_TRUE(decoder->decode(png, 1'000'000));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RefusedBytesTest,
    testing::Values(
        RefusedBytes{"empty", [](auto&, auto&) { return std::string(); }},
        RefusedBytes{"text", [](auto&, auto&) { return std::string("not a picture at all"); }},
        RefusedBytes{"bmp", [](auto&, auto&) { return BMP_FILE; }},
        RefusedBytes{"gif_header", [](auto&, auto&) { return std::string("GIF89a\x01\0\x01\0\0\0\0", 13); }},
        RefusedBytes{"jpeg_markers_only", [](auto&, auto&) { return test::JPEG_START + test::JPEG_END; }},
        RefusedBytes{"png_signature_and_end_only", [](auto&, auto&) { return test::PNG_SIGNATURE + test::PNG_IEND; }},
        RefusedBytes{"jpeg_first_half", [](auto& jpeg, auto&) { return jpeg.substr(0, jpeg.size() / 2); }},
        RefusedBytes{"png_first_half", [](auto&, auto& png) { return png.substr(0, png.size() / 2); }},
        RefusedBytes{"jpeg_without_its_last_byte", [](auto& jpeg, auto&) { return jpeg.substr(0, jpeg.size() - 1); }},
        RefusedBytes{"jpeg_with_a_zero_height",
                     [](auto& jpeg, auto&) {
                       std::string zero = jpeg;
                       // The first two bytes at the frame size hold the height, so it becomes 0
                       // and the width is kept; if no frame is found, value_or(0) zeroes the
                       // file's first two bytes instead.
                       zero.replace(test::jpegFrameSize(jpeg).value_or(0), 2, "\0\0", 2);
                       return zero;
                     }},
        RefusedBytes{"jpeg_body_as_noise",
                     [](auto& jpeg, auto&) {
                       // Noise as long as the real file between intact start and end markers, so
                       // length alone cannot tell it apart.
                       return test::JPEG_START + std::string(jpeg.size(), '\x5A') + test::JPEG_END;
                     }},
        RefusedBytes{"png_width_damaged", [](auto&, auto& png) { return damagedAt(png, 17); }},
        RefusedBytes{"png_interlace_method_damaged", [](auto&, auto& png) { return damagedAt(png, 28); }},
        RefusedBytes{"png_body_as_noise",
                     [](auto&, auto& png) {
                       return test::PNG_SIGNATURE + std::string(png.size(), '\x5A') + test::PNG_IEND;
                     }}),
    [](const testing::TestParamInfo<RefusedBytes>& named) { return std::string(named.param.name); });

// Damage inside the compressed pixels, behind intact markers and headers: WIC may decode it into
// wrong pixels (Wine's PNG decoder does not check the data's CRCs) or refuse it; either way the
// call returns, a picture has the header's size, and the decoder goes on.
struct DamagedInside {
  const char* name;
  ImageFormat format;
  double at;  // where in the file, as a fraction of its length
};

class DamagedInsideTest : public WicCodecTest, public testing::WithParamInterface<DamagedInside> {};

TEST_P(DamagedInsideTest, GivesNothingOrAPictureOfTheHeadersSize) {
  const std::string bytes = encoded(GetParam().format);
  // For example, 0.6 of a 1000-byte file damages byte 600; the cast drops any fraction.
  const auto at = static_cast<std::size_t>(static_cast<double>(bytes.size()) * GetParam().at);
  const auto decoded = decoder->decode(damagedAt(bytes, at), 1'000'000);
  if (decoded) {
    EXPECT_EQ(decoded->width, test::SAMPLE_WIDTH);
    EXPECT_EQ(decoded->height, test::SAMPLE_HEIGHT);
    EXPECT_EQ(decoded->pixels.size(), samplePicture().pixels.size());
  }
  // The undamaged file must still decode on the same decoder afterwards.
  EXPECT_TRUE(decoder->decode(bytes, 1'000'000));
}

INSTANTIATE_TEST_SUITE_P(Inputs, DamagedInsideTest,
                         testing::Values(DamagedInside{"jpeg_scan_middle", ImageFormat::Jpeg, 0.6},
                                         DamagedInside{"jpeg_scan_end", ImageFormat::Jpeg, 0.97},
                                         DamagedInside{"png_data_middle", ImageFormat::Png, 0.5},
                                         DamagedInside{"png_data_end", ImageFormat::Png, 0.9}),
                         [](const testing::TestParamInfo<DamagedInside>& named) {
                           return std::string(named.param.name);
                         });

// The refusal of a BMP above is the decoder's own: WIC reads the file.
TEST_F(WicCodecTest, WicItselfReadsTheBmpTheDecoderRefuses) {
  void* made = nullptr;
  // The factory is made here, apart from the decoder under test, so WIC reading the BMP does not
  // rest on that decoder's code.
  ASSERT_HRESULT_SUCCEEDED(
      CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory, &made));
  const ComPointer<IWICImagingFactory> factory(static_cast<IWICImagingFactory*>(made));
  const ComPointer<IStream> stream(
      SHCreateMemStream(reinterpret_cast<const BYTE*>(BMP_FILE.data()), static_cast<UINT>(BMP_FILE.size())));
  ASSERT_TRUE(stream);
  IWICBitmapDecoder* bmpDecoder = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand, &bmpDecoder));
  const ComPointer<IWICBitmapDecoder> owned(bmpDecoder);
  GUID container{};
  ASSERT_HRESULT_SUCCEEDED(owned->GetContainerFormat(&container));
  // A BMP container shows WIC recognised the file, so the decoder's refusal comes from its own
  // format check.
  EXPECT_TRUE(IsEqualGUID(container, GUID_ContainerFormatBmp));
}

TEST_F(WicCodecTest, FailuresInARowLeaveOneLineEachStreak) {
  const std::string png = encoded(ImageFormat::Png);
  const std::string broken = test::PNG_SIGNATURE + std::string(png.size(), '\x5A') + test::PNG_IEND;
  test::RecordedLog log;
  EXPECT_FALSE(decoder->decode(broken, 1'000'000));
  EXPECT_FALSE(decoder->decode(broken, 1'000'000));
  // Two failures in a row leave one line: the second belongs to the same streak.
  ASSERT_EQ(log.lines.size(), 1u);
  // rfind from position 0 returning 0 is a starts-with test.
  EXPECT_EQ(log.lines[0].rfind("windows: IWIC", 0), 0u) << log.lines[0];
  // The HRESULT is expected in hex with its failure bit set, so its first digit is 8.
  EXPECT_NE(log.lines[0].find(" failed: 0x8"), std::string::npos) << log.lines[0];

  EXPECT_TRUE(decoder->decode(png, 1'000'000));
  EXPECT_FALSE(decoder->decode(broken, 1'000'000));
  // The success at 821 ended the streak, so this failure logs a second line.
  EXPECT_EQ(log.lines.size(), 2u);
}

struct InconsistentImage {
  const char* name;
  PixelImage image;
  friend void PrintTo(const InconsistentImage& c, std::ostream* os) { *os << c.name; }
};

PixelImage withPixels(int width, int height, std::size_t bytes) {
  PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(bytes, 0x40);
  return image;
}

class InconsistentImageTest : public WicCodecTest, public testing::WithParamInterface<InconsistentImage> {};

TEST_P(InconsistentImageTest, EncodesToNothing) {
  EXPECT_TRUE(encoder->encode(GetParam().image, ImageFormat::Jpeg, TESTED_QUALITY).empty());
  EXPECT_TRUE(encoder->encode(GetParam().image, ImageFormat::Png, TESTED_QUALITY).empty());
  // The sample still encodes after two refusals, so refusing leaves the encoder usable.
  EXPECT_FALSE(encoded(ImageFormat::Png).empty());
}

INSTANTIATE_TEST_SUITE_P(Images, InconsistentImageTest,
                         testing::Values(InconsistentImage{"no_pixels", PixelImage{}},
                                         InconsistentImage{"zero_width", withPixels(0, 4, 0)},
                                         InconsistentImage{"negative_height", withPixels(4, -4, 64)},
                                         InconsistentImage{"one_byte_short", withPixels(4, 4, 63)},
                                         InconsistentImage{"one_byte_over", withPixels(4, 4, 65)}),
                         [](const testing::TestParamInfo<InconsistentImage>& named) {
                           return std::string(named.param.name);
                         });

// The picture and decoding threads are workers: there the codecs live in the multithreaded apartment.
TEST(WicCodecOnAWorker, RoundTripsInTheMultithreadedApartment) {
  bool entered = false;
  std::optional<PixelImage> decoded;
  // Everything is captured by reference; join below makes the worker's writes visible before they
  // are read.
  std::thread worker([&] {
    const ComApartment com(ComApartmentKind::Multithreaded);
    entered = com.entered();
    const auto encoder = WicImageEncoder::create();
    const auto decoder = WicImageDecoder::create();
    if (encoder && decoder) {
      // Encode and decode happen on the worker, inside its multithreaded apartment, and only the
      // result leaves the thread.
      decoded = decoder->decode(encoder->encode(samplePicture(), ImageFormat::Png, TESTED_QUALITY), 1'000'000);
    }
  });
  worker.join();
  EXPECT_TRUE(entered);
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(sameColours(*decoded, samplePicture()));
}

TEST(WicCodecOnAWorker, WithoutAnApartmentThereIsNoCodecAndOneLogLine) {
  test::RecordedLog log;
  // Both start true, so only a create that returned null can make them false.
  bool madeEncoder = true;
  bool madeDecoder = true;
  std::thread worker([&] {
    madeEncoder = WicImageEncoder::create() != nullptr;
    madeDecoder = WicImageDecoder::create() != nullptr;
  });
  worker.join();
  EXPECT_FALSE(madeEncoder);
  EXPECT_FALSE(madeDecoder);
  // No apartment was entered on the worker, so each create fails once and logs once: two lines,
  // encoder first.
  ASSERT_EQ(log.lines.size(), 2u);
  // CO_E_NOTINITIALIZED
  EXPECT_EQ(log.lines[0].rfind("windows: CoCreateInstance(WICImagingFactory) failed: 0x800401F0", 0), 0u)
      << log.lines[0];
}

}  // namespace
}  // namespace zorvi
