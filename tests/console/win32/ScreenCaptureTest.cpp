/*
 * Tests captureScreenToFile against the live display by reading back the bitmap header: the "BM"
 * mark, the file size at offset 2, and the width and height at offsets 18 and 22. Every expected
 * size comes from the current display's resolution and colour depth, through bitmapLayout. Further
 * tests check that an existing larger file is replaced whole and that a missing folder gives false
 * with nothing created. The last test runs Screenshots end to end, with FolderInTemp standing in
 * for the shell desktop and a fixed clock.
 */
#include "console/win32/ScreenCapture.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "console/BitmapFile.h"
#include "console/Screenshots.h"
#include "console/win32/ShellUserFolders.h"
#include "platform/win32/WideText.h"
#include "tests/console/ConsoleFakes.h"

namespace zorvi {
namespace {

namespace fs = std::filesystem;

// Returns an empty vector when the file cannot be opened.
std::vector<std::uint8_t> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value; for example, bytes 36 EC 5E 00 give 6,220,854. at() throws
// if fewer than four bytes remain.
std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  // The top byte is shifted as a uint32_t, so bit 31 cannot overflow a signed int.
  return static_cast<std::uint32_t>(bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16) |
         static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

struct Display {
  int width;
  int height;
  int colourDepth;
};

// Colour depth is planes times bits per pixel, from the screen device context.
Display currentDisplay() {
  HDC screen = GetDC(nullptr);
  const Display display{GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES),
                        GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL)};
  // The screen DC from GetDC(nullptr) is given back once it has been read.
  ReleaseDC(nullptr, screen);
  return display;
}

// A folder of its own under the temp directory, with a Chinese name as a user's folder has.
class ScreenCaptureTest : public testing::Test {
 protected:
  ScreenCaptureTest() {
    folder = fs::temp_directory_path() / wideFromGbk("截图测试" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
  }
  ~ScreenCaptureTest() override { fs::remove_all(folder); }

  std::string gbkPath(const std::wstring& name) const { return gbkFromWide((folder / name).wstring()); }

  fs::path folder;
};

TEST_F(ScreenCaptureTest, WritesABitmapTheSizeOfTheDisplay) {
  const Display display = currentDisplay();
  ASSERT_TRUE(captureScreenToFile(gbkPath(L"1000.png")));
  const std::vector<std::uint8_t> file = readFile(folder / L"1000.png");
  // 54 bytes covers every header field read below.
  ASSERT_GE(file.size(), 54u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(u32At(file, 2), file.size());  // the size field tells the truth
  EXPECT_EQ(u32At(file, 18), static_cast<std::uint32_t>(display.width));
  EXPECT_EQ(u32At(file, 22), static_cast<std::uint32_t>(display.height));
  const auto layout = bitmapLayout(display.width, display.height, display.colourDepth);
  ASSERT_TRUE(layout);
  EXPECT_EQ(file.size(), layout->fileSize());
  if (display.width == 1920 && display.height == 1080 && display.colourDepth > 8) {
    // 6,220,854 is 54 + 1920 × 1080 × 3.
    EXPECT_EQ(file.size(), 6'220'854u);
  }
}

TEST_F(ScreenCaptureTest, ReplacesAnExistingFileWhole) {
  const fs::path path = folder / L"1000.png";
  // The stale file is larger than a 1080p bitmap, so any leftover tail would make the size field
  // disagree with the file's length.
  std::ofstream(path, std::ios::binary) << std::string(7'000'000, 'x');
  ASSERT_TRUE(captureScreenToFile(gbkPath(L"1000.png")));
  const std::vector<std::uint8_t> file = readFile(path);
  ASSERT_GE(file.size(), 6u);
  EXPECT_EQ(file.size(), u32At(file, 2));
}

TEST_F(ScreenCaptureTest, MissingFolderGivesFalseAndNoFile) {
  EXPECT_FALSE(captureScreenToFile(gbkPath(L"gone\\1000.png")));
  // The capture creates neither the file nor the folder.
  EXPECT_FALSE(fs::exists(folder / L"gone"));
}

// The button end to end: the real shell desktop replaced by the test folder, the real capture.
class FolderInTemp final : public UserFolders {
 public:
  explicit FolderInTemp(std::string desktop) : desktop_(std::move(desktop)) {}
  // Returns the test folder as the desktop, so the shot lands under the temporary directory.
  std::string desktopDirectory() const override { return desktop_; }
  std::string loginName() const override { return "Admin"; }

 private:
  std::string desktop_;
};

TEST_F(ScreenCaptureTest, ShotButtonSavesIntoTheTestDataFolderAndConfirms) {
  const FolderInTemp folders(gbkFromWide(folder.wstring()));
  GdiScreenCapture capture;
  test::Journal journal;
  test::RecordingMessageBoxes boxes(journal);
  // The clock reading {1, 0} leads to the file name 1000.png that the test reads back.
  Screenshots screenshots(folders, capture, boxes, [] { return LocalClockReading{1, 0}; });
  // The test-data folder is created first; the shot goes into it.
  fs::create_directory(folder / wideFromGbk("Admin测试数据"));

  screenshots.onShotButton();
  const std::vector<std::uint8_t> file = readFile(folder / wideFromGbk("Admin测试数据\\1000.png"));
  ASSERT_GE(file.size(), 2u);
  EXPECT_EQ(file[0], 'B');
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, "截图成功！保存成功！");

  fs::remove_all(folder / wideFromGbk("Admin测试数据"));
  // The hot-key shot is armed before it is taken.
  screenshots.armHotKeyShot();
  screenshots.hotKeyShot();
  EXPECT_EQ(boxes.shown.size(), 1u);  // no folder: no file and nothing shown
}

}  // namespace
}  // namespace zorvi
