#include "diagnostics/linux/FileLogOutput.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "diagnostics/DiagnosticLog.h"

namespace zorvi {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

class FileLogOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvi-log-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(FileLogOutputTest, TheFolderChainIsMadeAndLinesAreAppendedAfterWhatWasThere) {
  const fs::path folder = root_ / "home/.local/state/zorvi-sync";
  auto output = FileLogOutput::openIn(folder.string());
  ASSERT_NE(output, nullptr);
  EXPECT_EQ(output->path(), (folder / "zorvi-agent.log").string());
  ASSERT_TRUE(output->append("first\r\n"));
  output.reset();

  output = FileLogOutput::openIn(folder.string());
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->append("second\r\n"));
  EXPECT_EQ(output->size(), 15u);
  EXPECT_EQ(contentOf(folder / "zorvi-agent.log"), "first\r\nsecond\r\n");
}

TEST_F(FileLogOutputTest, RotationKeepsOnePreviousFileAndStartsAnEmptyOne) {
  auto output = FileLogOutput::openIn(root_.string());
  ASSERT_NE(output, nullptr);
  ASSERT_TRUE(output->append("old\r\n"));
  ASSERT_TRUE(output->rotate());
  ASSERT_TRUE(output->append("older gone\r\n"));
  ASSERT_TRUE(output->rotate());
  ASSERT_TRUE(output->append("new\r\n"));
  EXPECT_EQ(contentOf(root_ / "zorvi-agent.1.log"), "older gone\r\n");
  EXPECT_EQ(contentOf(root_ / "zorvi-agent.log"), "new\r\n");
  EXPECT_EQ(output->size(), 5u);
}

TEST_F(FileLogOutputTest, AFolderThatCannotBeMadeGivesNoLog) {
  std::ofstream(root_ / "file") << "in the way";
  EXPECT_EQ(FileLogOutput::openIn((root_ / "file/zorvi-sync").string()), nullptr);
  EXPECT_EQ(FileLogOutput::openIn(""), nullptr);
}

TEST_F(FileLogOutputTest, TheStateFolderFollowsTheEnvironment) {
  struct Case {
    const char* state;
    const char* home;
    std::string folder;
  };
  const Case cases[] = {
      {"/srv/state", "/home/t", "/srv/state/zorvi-sync"},
      {nullptr, "/home/t", "/home/t/.local/state/zorvi-sync"},
      {"relative/state", "/home/t", "/home/t/.local/state/zorvi-sync"},  // not absolute: ignored
      {nullptr, nullptr, ""},
  };
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  for (const Case& c : cases) {
    c.state ? setenv("XDG_STATE_HOME", c.state, 1) : unsetenv("XDG_STATE_HOME");
    c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
    EXPECT_EQ(FileLogOutput::standardFolder(), c.folder) << (c.state ? c.state : "-") << " " << (c.home ? c.home : "-");
  }
  unsetenv("XDG_STATE_HOME");
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(FileLogOutputTest, TheDiagnosticLogWritesUtf8LinesWithTheLocalTime) {
  auto output = FileLogOutput::openIn(root_.string());
  ASSERT_NE(output, nullptr);
  {
    DiagnosticLog log(*output);
    log.record("window", "连接：暂无连接");
  }
  const std::string text = contentOf(root_ / "zorvi-agent.log");
  // "2026-12-13 04:05:06.789 [1234] window: ..." in UTF-8.
  EXPECT_TRUE(text.ends_with(reinterpret_cast<const char*>(u8"window: 连接：暂无连接\r\n"))) << text;
  ASSERT_GE(text.size(), 24u);
  EXPECT_EQ(text[4], '-');
  EXPECT_EQ(text[10], ' ');
  EXPECT_EQ(text[19], '.');
  EXPECT_EQ(output->localTimeText(std::chrono::system_clock::time_point{}).size(), 23u);
}

}  // namespace
}  // namespace zorvi
