/*
 * Checks xdgDesktopDirectory against a home folder built under a temporary root. Each case writes
 * or omits user-dirs.dirs, creates the listed folders, sets HOME, XDG_CONFIG_HOME and PATH, and
 * compares the answer with the case's expected path converted to GBK. The cases move from the
 * user-dirs answer, to a Desktop folder, to the home folder itself, to no answer at all. The last
 * test checks that XdgUserFolders returns the reader's login name and '/' as its separator, and
 * gives the same desktop as xdgDesktopDirectory.
 */
#include "console/linux/XdgUserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/GbkText.h"
#include "tests/console/linux/TestFiles.h"

namespace zorvi {
namespace {

using test::utf8;

// One home folder: what user-dirs.dirs says ("{home}" stands for the home folder's path), which
// folders exist in it, whether xdg-user-dir can be found and $HOME is set, and where the desktop
// is expected ("{home}" again; empty: nowhere).
struct DesktopCase {
  const char* name;
  // When this is nullopt, no user-dirs.dirs file is written.
  std::optional<std::string> userDirsLine;
  std::vector<std::string> folders;
  // When this is false, PATH is set to the temporary root, which holds only the home folder.
  bool toolOnPath;
  bool homeSet;
  std::string expected;
  friend void PrintTo(const DesktopCase& c, std::ostream* os) { *os << c.name; }
};

// Replaces every "{home}"; for example, "{home}/桌面" with home "/tmp/r/home" gives
// "/tmp/r/home/桌面".
std::string withHome(std::string text, const std::string& home) {
  // The search resumes after the inserted text, so a home path that itself contains "{home}"
  // cannot be replaced again.
  for (std::size_t at = text.find("{home}"); at != std::string::npos; at = text.find("{home}", at + home.size())) {
    // 6 is the length of "{home}".
    text.replace(at, 6, home);
  }
  return text;
}

class XdgDesktopTest : public testing::TestWithParam<DesktopCase> {};

TEST_P(XdgDesktopTest, FirstUsableOfToolAnswerDesktopAndHome) {
  const DesktopCase& c = GetParam();
  const test::TempFolder root;
  ASSERT_FALSE(root.path().empty());
  const std::string home = root.path() + "/home";
  // .config is created even when no file is written, so XDG_CONFIG_HOME always names an existing
  // folder.
  std::filesystem::create_directories(home + "/.config");
  for (const std::string& folder : c.folders) {
    std::filesystem::create_directory(home + "/" + folder);
  }
  if (c.userDirsLine) {
    test::writeFileText(home + "/.config/user-dirs.dirs", withHome(*c.userDirsLine, home) + "\n");
  }
  const test::EnvironmentValue homeValue("HOME", c.homeSet ? std::optional<std::string>(home) : std::nullopt);
  const test::EnvironmentValue configValue("XDG_CONFIG_HOME", home + "/.config");
  const test::EnvironmentValue pathValue(
      "PATH", c.toolOnPath ? std::optional<std::string>("/usr/bin:/bin") : std::optional<std::string>(root.path()));

  // An empty expectation stays empty rather than being converted; any other expectation is
  // converted to GBK, the form in which the answer is compared.
  const std::string expected = c.expected.empty() ? std::string() : gbkFromUtf8(withHome(c.expected, home));
  EXPECT_EQ(xdgDesktopDirectory(), expected);
}

// Each test is named after its case's name field, through the lambda at the end.
INSTANTIATE_TEST_SUITE_P(
    Homes, XdgDesktopTest,
    testing::Values(
        DesktopCase{"chinese_desktop_named_by_user_dirs", utf8(u8"XDG_DESKTOP_DIR=\"$HOME/桌面\""),
                    {utf8(u8"桌面"), "Desktop"}, true, true, utf8(u8"{home}/桌面")},
        DesktopCase{"absolute_path_in_user_dirs", utf8(u8"XDG_DESKTOP_DIR=\"{home}/桌面\""), {utf8(u8"桌面")}, true,
                    true, utf8(u8"{home}/桌面")},
        DesktopCase{"no_user_dirs_file", std::nullopt, {"Desktop"}, true, true, "{home}/Desktop"},
        DesktopCase{"user_dirs_names_a_missing_folder", "XDG_DESKTOP_DIR=\"$HOME/Gone\"", {"Desktop"}, true, true,
                    "{home}/Desktop"},
        DesktopCase{"no_desktop_folder_at_all", std::nullopt, {}, true, true, "{home}"},
        DesktopCase{"tool_missing", utf8(u8"XDG_DESKTOP_DIR=\"$HOME/桌面\""), {utf8(u8"桌面"), "Desktop"}, false,
                    true, "{home}/Desktop"},
        DesktopCase{"tool_missing_and_no_desktop", std::nullopt, {}, false, true, "{home}"},
        DesktopCase{"name_gbk_cannot_write", utf8(u8"XDG_DESKTOP_DIR=\"$HOME/😀\""), {utf8(u8"😀"), "Desktop"}, true,
                    true, "{home}/Desktop"},
        DesktopCase{"relative_answer", "XDG_DESKTOP_DIR=\"Desktop\"", {"Desktop"}, true, false, ""},
        DesktopCase{"no_home_but_an_absolute_answer", "XDG_DESKTOP_DIR=\"{home}/Desktop\"", {"Desktop"}, true, false,
                    "{home}/Desktop"},
        DesktopCase{"no_tool_and_no_home", std::nullopt, {"Desktop"}, false, false, ""}),
    [](const testing::TestParamInfo<DesktopCase>& named) { return std::string(named.param.name); });

TEST(XdgUserFolders, SlashPathsAndTheLoginNameFromTheReader) {
  // The reader is a lambda, so the login name comes from it and not from the system.
  const XdgUserFolders folders([] { return std::string("张三"); });
  EXPECT_EQ(folders.loginName(), "张三");
  EXPECT_EQ(folders.pathSeparator(), '/');
  EXPECT_EQ(folders.desktopDirectory(), xdgDesktopDirectory());
}

}  // namespace
}  // namespace zorvi
