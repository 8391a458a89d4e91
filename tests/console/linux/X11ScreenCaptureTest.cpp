// GoogleTest before any X header: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "console/linux/X11ScreenCapture.h"

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "platform/GbkText.h"
#include "tests/console/linux/ScreenPainter.h"
#include "tests/console/linux/TestFiles.h"
#include "tests/input/linux/PrivateXvfb.h"

namespace zorvi {
namespace {

using test::BitmapReadBack;
using test::Rgb;
using test::utf8;

// An odd width, so every file row carries a byte of padding (301 * 3 = 903, stored as 904).
constexpr int SCREEN_WIDTH = 301;
// With 904-byte rows the whole file is 54 + 904 × 203 = 183566 bytes.
constexpr int SCREEN_HEIGHT = 203;
constexpr std::uint32_t ROW_BYTES = 904;

// Filled over the whole screen first, so any pixel not painted after it reads back as this colour.
constexpr Rgb BACKGROUND{10, 20, 30};

struct Spot {
  int x;
  int y;
  Rgb colour;
};

// The corners tell rows from columns and top from bottom; the block's edges tell off-by-one.
const Spot PAINTED[] = {
    {0, 0, {255, 0, 0}},
    {SCREEN_WIDTH - 1, 0, {0, 255, 0}},
    {0, SCREEN_HEIGHT - 1, {0, 0, 255}},
    {SCREEN_WIDTH - 1, SCREEN_HEIGHT - 1, {255, 255, 255}},
};
// The block covers columns 100 to 139 and rows 50 to 79; the pixels just outside it must stay
// BACKGROUND.
constexpr Rgb BLOCK{1, 2, 3};
constexpr int BLOCK_LEFT = 100, BLOCK_TOP = 50, BLOCK_WIDTH = 40, BLOCK_HEIGHT = 30;

class X11ScreenCaptureTest : public testing::Test {
 protected:
  // The painter is a client separate from the capture, so the captured pixels are what the server
  // holds.
  void SetUp() override {
    ASSERT_FALSE(xvfb.displayName().empty()) << "Xvfb did not start";
    ASSERT_FALSE(folder.path().empty());
    painter = std::make_unique<test::ScreenPainter>(xvfb.displayName());
    ASSERT_TRUE(painter->connected());
    capture = X11ScreenCapture::open(xvfb.displayName());
    ASSERT_TRUE(capture);
  }

  // Later fills paint over earlier ones; each fill waits for the server, so the screen is complete
  // before a capture follows.
  void paintKnownColours() {
    painter->fill(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, BACKGROUND);
    for (const Spot& spot : PAINTED) {
      painter->fill(spot.x, spot.y, 1, 1, spot.colour);
    }
    painter->fill(BLOCK_LEFT, BLOCK_TOP, BLOCK_WIDTH, BLOCK_HEIGHT, BLOCK);
  }

  // A path in the folder, as the portable code hands it over: GBK.
  std::string gbkPath(const std::string& utf8Name) const { return gbkFromUtf8(folder.path() + "/" + utf8Name); }

  // Members are destroyed in reverse: capture and painter close their connections before the
  // folder is removed and the server ends.
  test::PrivateXvfb xvfb{{SCREEN_WIDTH, SCREEN_HEIGHT, 24}};
  test::TempFolder folder;
  std::unique_ptr<test::ScreenPainter> painter;
  std::unique_ptr<X11ScreenCapture> capture;
};

TEST_F(X11ScreenCaptureTest, WritesTheWholeScreenAsABottomUpBlueGreenRedBitmap) {
  paintKnownColours();
  // The .png name is only a name: the contents read back below are a BMP.
  ASSERT_TRUE(capture->captureScreenToFile(gbkPath("1000.png")));

  const BitmapReadBack file(test::readFileBytes(folder.path() + "/1000.png"));
  // 54 bytes of headers: a 14-byte file header and the 40-byte info header checked at offset 14.
  ASSERT_EQ(file.size(), 54u + ROW_BYTES * SCREEN_HEIGHT);
  EXPECT_EQ(file.u16(0), 0x4D42);  // "BM"
  // Offset 2 holds the total file size, offset 6 four reserved zero bytes, offset 10 where the
  // pixels start.
  EXPECT_EQ(file.u32(2), file.size());
  EXPECT_EQ(file.u32(6), 0u);
  EXPECT_EQ(file.u32(10), 54u);
  EXPECT_EQ(file.u32(14), 40u);
  EXPECT_EQ(file.width(), SCREEN_WIDTH);
  EXPECT_EQ(file.height(), SCREEN_HEIGHT);  // positive: bottom-up
  // One plane, 24 bits a pixel, no compression.
  EXPECT_EQ(file.u16(26), 1);
  EXPECT_EQ(file.u16(28), 24);
  EXPECT_EQ(file.u32(30), 0u);  // BI_RGB

  for (const Spot& spot : PAINTED) {
    EXPECT_EQ(file.pixel(spot.x, spot.y), spot.colour) << spot.x << "," << spot.y;
  }
  // The block's top-left and bottom-right pixels, then the pixel left of it and the one diagonally
  // past its far corner, show an edge drawn one short or one long.
  EXPECT_EQ(file.pixel(BLOCK_LEFT, BLOCK_TOP), BLOCK);
  EXPECT_EQ(file.pixel(BLOCK_LEFT + BLOCK_WIDTH - 1, BLOCK_TOP + BLOCK_HEIGHT - 1), BLOCK);
  EXPECT_EQ(file.pixel(BLOCK_LEFT - 1, BLOCK_TOP), BACKGROUND);
  EXPECT_EQ(file.pixel(BLOCK_LEFT + BLOCK_WIDTH, BLOCK_TOP + BLOCK_HEIGHT), BACKGROUND);
  EXPECT_EQ(file.pixel(1, 1), BACKGROUND);
  // The first stored row is the screen's bottom row; its padding byte is zero.
  EXPECT_EQ(file.byte(54), 255);  // blue of the bottom-left pixel
  // Byte 54 + 903 is the first row's single padding byte after its 903 bytes of pixels.
  EXPECT_EQ(file.byte(54 + ROW_BYTES - 1), 0);
}

TEST_F(X11ScreenCaptureTest, ReplacesAFileOfTheSameName) {
  const std::string path = folder.path() + "/1000.png";
  // Five million bytes, far more than a shot, so a file of exactly the shot's size shows the old
  // content did not survive past the new end.
  test::writeFileText(path, std::string(5'000'000, 'x'));
  ASSERT_TRUE(capture->captureScreenToFile(gbkPath("1000.png")));
  EXPECT_EQ(std::filesystem::file_size(path), 54u + ROW_BYTES * SCREEN_HEIGHT);
}

TEST_F(X11ScreenCaptureTest, GbkPathIsTheUtf8NameAndABackslashStaysPartOfIt) {
  std::filesystem::create_directory(folder.path() + "/" + utf8(u8"张三测试数据"));
  // The narrow literal is GBK in this build, so the whole path is GBK and must land in the UTF-8
  // folder made above.
  ASSERT_TRUE(capture->captureScreenToFile(gbkFromUtf8(folder.path()) + "/张三测试数据/1000.png"));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() + "/" + utf8(u8"张三测试数据/1000.png")));

  // On Linux a backslash is an ordinary name character; the file is a\b.png in the folder, not
  // b.png in a subfolder a.
  ASSERT_TRUE(capture->captureScreenToFile(gbkPath("a\\b.png")));
  EXPECT_TRUE(std::filesystem::is_regular_file(folder.path() + "/a\\b.png"));
}

struct UnwritablePath {
  const char* name;
  const char* relativePath;
  friend void PrintTo(const UnwritablePath& c, std::ostream* os) { *os << c.name; }
};

class UnwritablePathTest : public X11ScreenCaptureTest, public testing::WithParamInterface<UnwritablePath> {};

TEST_P(UnwritablePathTest, GivesFalseAndNoFile) {
  // A real folder and a 12-byte plain file, for the cases to write through or onto; neither may be
  // changed.
  std::filesystem::create_directory(folder.path() + "/folder");
  test::writeFileText(folder.path() + "/plain", "not a folder");
  const std::string path = folder.path() + "/" + GetParam().relativePath;

  EXPECT_FALSE(capture->captureScreenToFile(gbkFromUtf8(path)));
  EXPECT_FALSE(std::filesystem::is_regular_file(path));
  EXPECT_TRUE(std::filesystem::is_directory(folder.path() + "/folder"));
  EXPECT_EQ(test::readFileBytes(folder.path() + "/plain").size(), 12u);
}

// A path through a missing folder, a path through a plain file, and a path that is itself a
// folder.
INSTANTIATE_TEST_SUITE_P(Paths, UnwritablePathTest,
                         testing::Values(UnwritablePath{"missing_folder", "missing/1000.png"},
                                         UnwritablePath{"folder_is_a_file", "plain/1000.png"},
                                         UnwritablePath{"name_is_a_folder", "folder"}),
                         [](const testing::TestParamInfo<UnwritablePath>& named) { return std::string(named.param.name); });

TEST_F(X11ScreenCaptureTest, AnEmptyPathGivesFalse) {
  EXPECT_FALSE(capture->captureScreenToFile(""));
}

// Files may not grow past a few kilobytes while it lives; the signal that would end the process
// at the limit is ignored, so the write fails instead, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old_;
    // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can put
    // the old soft limit back.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldSignal_;
};

TEST_F(X11ScreenCaptureTest, AWriteThatFailsHalfWayLeavesNoFile) {
  const std::string path = folder.path() + "/1000.png";
  // An older file of the same name exists; after the failed write neither it nor a partial shot
  // may remain.
  test::writeFileText(path, "an older picture");
  {
    // 4096 bytes is far below the 183566 a shot needs, so the write fails part way.
    const FileSizeLimit limit(4096);
    EXPECT_FALSE(capture->captureScreenToFile(gbkPath("1000.png")));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

struct ScreenDepth {
  const char* name;
  int depth;
  bool written;
  friend void PrintTo(const ScreenDepth& c, std::ostream* os) { *os << c.name; }
};

class ScreenDepthTest : public testing::TestWithParam<ScreenDepth> {};

TEST_P(ScreenDepthTest, OnlyTrueColourWithEightBitChannelsIsWritten) {
  // Each depth gets a server of its own, 64 by 48.
  const test::PrivateXvfb xvfb({64, 48, GetParam().depth});
  ASSERT_FALSE(xvfb.displayName().empty()) << "Xvfb did not start at depth " << GetParam().depth;
  const test::TempFolder folder;
  const auto capture = X11ScreenCapture::open(xvfb.displayName());
  ASSERT_TRUE(capture);
  const std::string path = folder.path() + "/shot.png";

  // The result and the file's presence must both match the case.
  EXPECT_EQ(capture->captureScreenToFile(gbkFromUtf8(path)), GetParam().written);
  EXPECT_EQ(std::filesystem::exists(path), GetParam().written);
  if (GetParam().written) {
    const BitmapReadBack file(test::readFileBytes(path));
    EXPECT_EQ(file.width(), 64);
    EXPECT_EQ(file.height(), 48);
  }
}

// Only depth 24 is expected to give a file; depths 16, 30 and 8 must give false and leave no file.
INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepthTest,
                         testing::Values(ScreenDepth{"true_colour_24", 24, true},
                                         ScreenDepth{"true_colour_16", 16, false},
                                         ScreenDepth{"ten_bit_channels_30", 30, false},
                                         ScreenDepth{"pseudo_colour_8", 8, false}),
                         [](const testing::TestParamInfo<ScreenDepth>& named) { return std::string(named.param.name); });

TEST(X11ScreenCaptureOpen, NoXServerGivesNothing) {
  // With DISPLAY unset, open() without a name has no server to reach.
  const test::EnvironmentValue noDisplay("DISPLAY", std::nullopt);
  EXPECT_FALSE(X11ScreenCapture::open());
  EXPECT_FALSE(X11ScreenCapture::open(":65000"));  // nothing listens there
}

}  // namespace
}  // namespace zorvi
