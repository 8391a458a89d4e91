// Which key file a run of the Linux agent uses and what it makes of it, on real files: none beside
// the binary is an open room; a file that is there or named but cannot be used is refused with the
// reason.

#include "roomkey/linux/LinuxKeyFileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace zorvi {
namespace {

namespace fs = std::filesystem;

// At least 16 characters, so it passes the length check that the too-short case fails.
constexpr std::string_view PASSPHRASE = "bench B, lab 3, second floor";

// Each test gets its own new folder under /tmp, standing for the binary's folder, and removes it
// with everything in it afterwards.
class LinuxRoomKeyFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvi-key-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  // Writes in binary mode so endings such as \r\n reach the file unchanged; returns the full path.
  std::string write(const std::string& name, std::string_view content) const {
    std::ofstream(folder / name, std::ios::binary) << content;
    return (folder / name).string();
  }
  // Runs the real Linux lookup with the test folder as the program's folder.
  std::optional<RoomKeyFile<std::string>> find(const std::vector<std::string>& arguments) const {
    LinuxKeyFileSystem files;
    return findRoomKeyFile(arguments, folder.string(), files);
  }

  fs::path folder;
};

TEST_F(LinuxRoomKeyFileTest, WithoutAKeyFileBesideTheBinaryTheRoomIsOpen) {
  EXPECT_FALSE(find({}).has_value());
  // An argument that names no key file leaves the lookup as if nothing were given.
  EXPECT_FALSE(find({"--headless"}).has_value());
}

TEST_F(LinuxRoomKeyFileTest, TheFileBesideTheBinaryGivesItsFirstLine) {
  // CRLF endings and a second line: only the first line, without its \r, becomes the secret.
  const std::string path = write("ZorviSync.key", std::string(PASSPHRASE) + "\r\nnotes\r\n");
  const auto file = find({});
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->path, path);
  EXPECT_EQ(file->reading.material.secret, PASSPHRASE);
  EXPECT_EQ(file->reading.problem, "");
}

TEST_F(LinuxRoomKeyFileTest, TheNamedFileWinsAndAFileThatCannotBeUsedIsRefusedWithTheReason) {
  write("ZorviSync.key", "a passphrase that is not the one named");
  // The u8 literal's UTF-8 bytes, cast to char, give a file name with non-ASCII characters and a
  // space.
  const std::string named = write(reinterpret_cast<const char*>(u8"实验室 3.key"), std::string(PASSPHRASE) + "\n");
  const auto chosen = find({"--room-key-file=" + named});
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->path, named);
  EXPECT_EQ(chosen->reading.material.secret, PASSPHRASE);

  struct RefusedCase {
    const char* name;
    std::string path;
    std::string problemStart;
  };
  const std::string shortKey = write("short.key", "short\n");
  // Errno 2 (ENOENT) comes from a missing or empty path, and 21 (EISDIR) from a folder that opens
  // but cannot be read. "short" has only 5 characters, below the 16 required.
  const RefusedCase cases[] = {
      {"missing", (folder / "missing.key").string(), "无法打开（系统错误 2 "},
      {"a folder", folder.string(), "无法读取（系统错误 21 "},
      {"too short", shortKey, "密钥少于 16 个字符"},
      {"empty path given", "", "无法打开（系统错误 2 "},
  };
  for (const RefusedCase& entry : cases) {
    const auto file = find({"--room-key-file=" + entry.path});
    ASSERT_TRUE(file.has_value()) << entry.name;
    EXPECT_EQ(file->path, entry.path) << entry.name;
    EXPECT_EQ(file->reading.material.secret, "") << entry.name;
    // A prefix match, because the system's own message follows the errno number and a space.
    EXPECT_TRUE(file->reading.problem.starts_with(entry.problemStart)) << entry.name << ": " << file->reading.problem;
  }
}

TEST_F(LinuxRoomKeyFileTest, AnUnreadableFileBesideTheBinaryIsRefusedNotIgnored) {
  // Root bypasses file permissions, so the file would still be readable.
  if (geteuid() == 0) {
    GTEST_SKIP() << "root reads every file: permissions cannot make one unreadable";
  }
  const std::string path = write("ZorviSync.key", std::string(PASSPHRASE));
  // Mode 0 makes opening fail with errno 13 (EACCES); the file still counts as present, so the
  // room is refused rather than left open.
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  const auto file = find({});
  ASSERT_TRUE(file.has_value());
  EXPECT_TRUE(file->reading.problem.starts_with("无法打开（系统错误 13 ")) << file->reading.problem;
}

}  // namespace
}  // namespace zorvi
