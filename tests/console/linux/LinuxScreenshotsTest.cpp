// The screenshot from the button and from F9 as the agent wires it: XdgUserFolders in a home folder
// of the test's own, the real X11 capture of a private Xvfb, the portable Screenshots between them,
// and the folder created at start-up the agent's way.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "console/Screenshots.h"
#include "console/linux/X11ScreenCapture.h"
#include "console/linux/XdgUserFolders.h"
#include "platform/GbkText.h"
#include "tests/console/ConsoleFakes.h"
#include "tests/console/linux/BitmapReadBack.h"
#include "tests/console/linux/TestFiles.h"
#include "tests/input/linux/PrivateXvfb.h"

namespace zorvi {
namespace {

using test::utf8;

// 160 pixels of three bytes make 480-byte rows, already a multiple of four, so each saved file is
// 54 + 480 × 120 = 57654 bytes with no row padding.
constexpr int SCREEN_WIDTH = 160;
constexpr int SCREEN_HEIGHT = 120;

// How the home folder is set up, and the desktop folder (UTF-8, below home) the shots go under.
struct HomeCase {
  const char* name;
  // When empty, no user-dirs.dirs is written and the .config folder stays empty.
  std::optional<std::string> userDirsLine;
  // Made directly under home before the test; empty means no desktop folder exists at all.
  std::string desktopFolder;
  // When false, PATH holds only the test's root folder, so no program from /usr/bin or /bin can be
  // found.
  bool toolOnPath;
  // Where the shots must land, below home; empty means the user folder sits straight in home.
  std::string expectedDesktop;
  friend void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }
};

class LinuxScreenshotsTest : public testing::TestWithParam<HomeCase> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.displayName().empty()) << "Xvfb did not start";
    ASSERT_FALSE(root.path().empty());
    // .config always exists so user-dirs.dirs can be written there; XDG_CONFIG_HOME is unset
    // below, so this is the folder the XDG rules point to.
    std::filesystem::create_directories(home + "/.config");
    if (!GetParam().desktopFolder.empty()) {
      std::filesystem::create_directory(home + "/" + GetParam().desktopFolder);
    }
    if (GetParam().userDirsLine) {
      test::writeFileText(home + "/.config/user-dirs.dirs", *GetParam().userDirsLine + "\n");
    }
    capture = X11ScreenCapture::open(xvfb.displayName());
    ASSERT_TRUE(capture);
  }

  // The agent's start-up: the folder, one level, when it is missing.
  void createFolderAsTheAgentDoes(const Screenshots& screenshots) {
    ::mkdir(utf8FromGbk(screenshots.testDataFolder()).c_str(), 0777);
  }

  // The desktop chosen by the case, or home itself, plus the folder named from the user name that
  // `folders` is given.
  std::string expectedFolder() const {
    const std::string desktop = GetParam().expectedDesktop.empty() ? home : home + "/" + GetParam().expectedDesktop;
    return desktop + "/" + utf8(u8"张三测试数据");
  }

  // Members are built in declaration order: xvfb starts before pathValue changes PATH, so Xvfb is
  // still found on the test's original PATH, and home is read from root only after root exists.
  test::PrivateXvfb xvfb{{SCREEN_WIDTH, SCREEN_HEIGHT, 24}};
  test::TempFolder root;
  std::string home = root.path() + "/home";
  test::EnvironmentValue homeValue{"HOME", home};
  test::EnvironmentValue configValue{"XDG_CONFIG_HOME", std::nullopt};
  test::EnvironmentValue pathValue{
      "PATH", GetParam().toolOnPath ? std::optional<std::string>("/usr/bin:/bin") : std::optional<std::string>(root.path())};
  std::unique_ptr<X11ScreenCapture> capture;
  XdgUserFolders folders{[] { return std::string("张三"); }};
  test::Journal journal;
  test::RecordingMessageBoxes boxes{journal};
  // The clock reading handed to Screenshots through the lambda; the expected names are its seconds
  // times 1000, so 1700000000 gives 1700000000000.png.
  LocalClockReading now{1'700'000'000, 250};
};

TEST_P(LinuxScreenshotsTest, ButtonAndF9SaveTheScreenIntoTheUserFolderOnTheDesktop) {
  // The clock lambda reads `now` through `this`, so the change to now.seconds below reaches the
  // second shot.
  Screenshots screenshots(folders, *capture, boxes, [this] { return now; });
  createFolderAsTheAgentDoes(screenshots);
  ASSERT_TRUE(std::filesystem::is_directory(expectedFolder()));

  screenshots.onShotButton();
  // Five seconds on, so the hot key shot gets a name of its own, 1700000005000.png, and does not
  // replace the button's file.
  now.seconds += 5;
  screenshots.armHotKeyShot();
  screenshots.hotKeyShot();

  for (const char* name : {"/1700000000000.png", "/1700000005000.png"}) {
    const test::BitmapReadBack file(test::readFileBytes(expectedFolder() + name));
    ASSERT_EQ(file.size(), 54u + 480u * SCREEN_HEIGHT) << name;
    EXPECT_EQ(file.u16(0), 0x4D42) << name;
    EXPECT_EQ(file.width(), SCREEN_WIDTH) << name;
    EXPECT_EQ(file.height(), SCREEN_HEIGHT) << name;
  }
  // One identical success box per shot, with nothing in the second field and no icon.
  EXPECT_EQ(boxes.shown, std::vector<test::ShownBox>(2, test::ShownBox{"截图成功！保存成功！", "", MessageIcon::None}));
}

TEST_P(LinuxScreenshotsTest, FolderRemovedWhileRunningMeansNoFileAndNoMessage) {
  Screenshots screenshots(folders, *capture, boxes, [this] { return now; });
  createFolderAsTheAgentDoes(screenshots);
  // The folder vanishes after start-up; neither shot may recreate it or report anything.
  std::filesystem::remove(expectedFolder());

  screenshots.onShotButton();
  screenshots.armHotKeyShot();
  screenshots.hotKeyShot();

  EXPECT_FALSE(std::filesystem::exists(expectedFolder()));
  EXPECT_TRUE(boxes.shown.empty());
}

// Four homes: a Chinese desktop named in user-dirs.dirs, an English Desktop with no such file, the
// same with PATH emptied of tools, and a home without any desktop, where the shots go under home
// itself.
INSTANTIATE_TEST_SUITE_P(
    Homes, LinuxScreenshotsTest,
    testing::Values(HomeCase{"chinese_desktop", utf8(u8"XDG_DESKTOP_DIR=\"$HOME/桌面\""), utf8(u8"桌面"), true,
                             utf8(u8"桌面")},
                    HomeCase{"english_desktop", std::nullopt, "Desktop", true, "Desktop"},
                    HomeCase{"without_xdg_user_dir", std::nullopt, "Desktop", false, "Desktop"},
                    HomeCase{"home_without_desktop", std::nullopt, "", true, ""}),
    [](const testing::TestParamInfo<HomeCase>& named) { return std::string(named.param.name); });

}  // namespace
}  // namespace zorvi
