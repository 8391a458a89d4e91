// Which key file a run uses and what it makes of it, on real files: none beside the program is an
// open room; a file that is there or named but cannot be used is refused with the reason.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/WideText.h"
#include "roomkey/RoomKeyFile.h"
#include "roomkey/win32/Win32KeyFileSystem.h"

namespace zorvi {
namespace {

namespace fs = std::filesystem;

// Held to the 16-character minimum the refusal cases below check, so it is accepted as a key.
constexpr std::string_view PASSPHRASE = "bench B, lab 3, second floor";

class RoomKeyFileTest : public testing::Test {
 protected:
  RoomKeyFileTest() {
    // Each process gets its own folder, named with non-ASCII characters plus the process id, so
    // runs side by side never see each other's key files.
    folder = fs::temp_directory_path() / wideFromGbk("房间密钥" + std::to_string(GetCurrentProcessId()));
    fs::create_directories(folder);
  }
  // remove_all also takes the folders the tests create inside, such as folder.key.
  ~RoomKeyFileTest() override { fs::remove_all(folder); }

  std::wstring write(const std::wstring& name, std::string_view content) const {
    // Binary mode keeps "\r\n" and "\n" exactly as written, so the tests choose which line ending
    // the reader meets.
    std::ofstream(folder / name, std::ios::binary) << content;
    return (folder / name).wstring();
  }

  // The test folder stands in as the program's own folder; an empty result is what the tests call
  // an open room.
  std::optional<RoomKeyFile<std::wstring>> find(const std::vector<std::wstring>& arguments) const {
    Win32KeyFileSystem files;
    return findRoomKeyFile(arguments, folder.wstring(), files);
  }

  fs::path folder;
};

TEST_F(RoomKeyFileTest, WithoutAKeyFileBesideTheProgramTheRoomIsOpen) {
  EXPECT_FALSE(find({}).has_value());
  EXPECT_FALSE(find({L"--other"}).has_value());
}

TEST_F(RoomKeyFileTest, TheFileBesideTheProgramGivesItsFirstLine) {
  // Only the first line becomes the secret, without its CRLF; the "notes" line after it is
  // ignored.
  const std::wstring path = write(L"ZorviSync.key", std::string(PASSPHRASE) + "\r\nnotes\r\n");
  const std::optional<RoomKeyFile<std::wstring>> file = find({});
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(fs::path(file->path), fs::path(path));
  EXPECT_EQ(file->reading.material.secret, PASSPHRASE);
  EXPECT_EQ(file->reading.problem, "");
}

TEST_F(RoomKeyFileTest, TheFileNamedOnTheCommandLineWinsOverTheOneBesideTheProgram) {
  write(L"ZorviSync.key", "a passphrase that is not the one named");
  // A name with non-ASCII characters and a space, ending in a bare LF, is still read through its
  // full wide path.
  const std::wstring named = write(L"实验室 3.key", std::string(PASSPHRASE) + "\n");
  const std::optional<RoomKeyFile<std::wstring>> file = find({L"--room-key-file=" + named});
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->path, named);
  EXPECT_EQ(file->reading.material.secret, PASSPHRASE);
}

TEST_F(RoomKeyFileTest, AFileThatIsThereOrNamedButUnusableIsRefusedWithTheReason) {
  // "fifteen chars.." is 7 + 1 + 5 + 2 = 15 characters once the CRLF is dropped, one short of the
  // minimum.
  write(L"short.key", "fifteen chars..\r\n");
  write(L"empty.key", "");
  fs::create_directories(folder / L"folder.key");
  struct Case {
    const char* name;
    std::wstring argument;
    std::string problem;
  };
  // Each problem text is compared whole, including the system error number the open call reported.
  const Case cases[] = {
      {"too short", L"--room-key-file=" + (folder / L"short.key").wstring(), "密钥少于 16 个字符"},
      {"empty", L"--room-key-file=" + (folder / L"empty.key").wstring(), "文件是空的"},
      {"missing", L"--room-key-file=" + (folder / L"missing.key").wstring(), "无法打开（系统错误 2）"},
      {"a folder", L"--room-key-file=" + (folder / L"folder.key").wstring(), "无法打开（系统错误 5）"},
      {"an empty path", L"--room-key-file=", "无法打开（系统错误 3）"},
  };
  for (const Case& entry : cases) {
    const std::optional<RoomKeyFile<std::wstring>> file = find({entry.argument});
    ASSERT_TRUE(file.has_value()) << entry.name << ": a named file is never an open room";
    // A refused file never passes on a secret, even when part of it could be read.
    EXPECT_EQ(file->reading.material.secret, "") << entry.name;
    EXPECT_EQ(file->reading.problem, entry.problem) << entry.name;
  }
}

// A folder with the default key file's name counts as a file that is there, so the run is refused
// rather than treated as an open room.
TEST_F(RoomKeyFileTest, AFolderNamedLikeTheKeyFileBesideTheProgramIsRefusedNotIgnored) {
  fs::create_directories(folder / L"ZorviSync.key");
  const std::optional<RoomKeyFile<std::wstring>> file = find({});
  ASSERT_TRUE(file.has_value());
  EXPECT_NE(file->reading.problem, "");
}

}  // namespace
}  // namespace zorvi
