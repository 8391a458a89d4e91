// A new generated room key: 32 random bytes in the generated form, handed to the system's maker of
// closed files, which the key file reader then takes; every failure on the way comes back in words
// and writes nothing.

#include "roomkey/NewRoomKey.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "roomkey/KeyFile.h"
#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/TestCrypto.h"

namespace zorvi {
namespace {

// Files in memory; a path may be set to fail with a given outcome.
class MemoryFileMaker final : public ClosedFileMaker<std::string> {
 public:
  // Configured failures are checked before existence, so a failing path fails even when it is
  // free. An existing path gives Exists and its content stays untouched. Otherwise the bytes are
  // stored and an empty MadeFile is returned, which writeNewRoomKey takes as success (it then
  // returns "").
  MadeFile makeClosed(const std::string& path, std::string_view bytes) override {
    if (const auto failing = failures.find(path); failing != failures.end()) {
      return failing->second;
    }
    if (files.contains(path)) {
      return {MadeFile::Failure::Exists, {}};
    }
    files[path] = std::string(bytes);
    return {};
  }

  // Path to content of each file made so far.
  std::map<std::string, std::string> files;
  // Path to the outcome that makeClosed returns for that path, in place of writing.
  std::map<std::string, MadeFile> failures;
};

// Each new key reads back as a 32-byte Generated key. The file length is the tag plus 64 digits
// plus 2 for CRLF, and two keys made in a row differ.
TEST(NewRoomKey, AGeneratedKeyIsWrittenThatTheKeyFileReaderTakes) {
  OpenSslCrypto crypto;
  MemoryFileMaker files;
  EXPECT_EQ(writeNewRoomKey<std::string>(crypto, files, "/lab/one.key"), "");
  EXPECT_EQ(writeNewRoomKey<std::string>(crypto, files, "/lab/two.key"), "");
  ASSERT_EQ(files.files.size(), 2u);
  const KeyFileReading one = readKeyFile(files.files["/lab/one.key"]);
  const KeyFileReading two = readKeyFile(files.files["/lab/two.key"]);
  EXPECT_EQ(one.problem, "");
  EXPECT_EQ(one.material.form, KeyMaterial::Form::Generated);
  EXPECT_EQ(one.material.secret.size(), 32u);
  EXPECT_EQ(files.files["/lab/one.key"].size(), std::string("zorvi-room-key-1:").size() + 64 + 2);
  EXPECT_EQ(two.material.form, KeyMaterial::Form::Generated);
  EXPECT_NE(one.material.secret, two.material.secret);
}

// The maker's Exists outcome becomes the message, and the existing content is left as it was.
TEST(NewRoomKey, AnExistingFileIsNeverOverwritten) {
  OpenSslCrypto crypto;
  MemoryFileMaker files;
  files.files["/lab/room.key"] = "the administrator's own passphrase";
  EXPECT_EQ(writeNewRoomKey<std::string>(crypto, files, "/lab/room.key"), "文件已经存在，不会覆盖");
  EXPECT_EQ(files.files["/lab/room.key"], "the administrator's own passphrase");
}

// The system's error text is placed verbatim inside the parentheses of the message, and a failed
// write leaves no file behind.
TEST(NewRoomKey, FailuresAreToldWithTheSystemsError) {
  struct Case {
    const char* name;
    MadeFile::Failure failure;
    const char* systemError;
    const char* problem;
  };
  const Case cases[] = {
      {"cannot be created", MadeFile::Failure::Creating, "5", "无法创建（系统错误 5）"},
      {"cannot be written", MadeFile::Failure::Writing, "28 No space left on device",
       "无法写入（系统错误 28 No space left on device）"},
  };
  OpenSslCrypto crypto;
  for (const Case& entry : cases) {
    MemoryFileMaker files;
    files.failures["/lab/room.key"] = MadeFile{entry.failure, entry.systemError};
    EXPECT_EQ(writeNewRoomKey<std::string>(crypto, files, "/lab/room.key"), entry.problem) << entry.name;
    EXPECT_TRUE(files.files.empty()) << entry.name;
  }
}

// Without random bytes the message says so, and nothing is written.
TEST(NewRoomKey, WithoutRandomBytesNothingIsWritten) {
  test::BrokenCrypto crypto(test::BrokenPrimitive::Random);
  MemoryFileMaker files;
  EXPECT_EQ(writeNewRoomKey<std::string>(crypto, files, "/lab/room.key"), "系统未能生成随机数");
  EXPECT_TRUE(files.files.empty());
}

// Same rules as --room-key-file: the last argument wins and an empty value stays an empty path.
// The narrow-string call at the end shows the function also takes std::string arguments.
TEST(NewRoomKey, TheOptionNamesThePathAndTheLastOneWins) {
  struct OptionCase {
    const char* name;
    std::vector<std::wstring> arguments;
    std::optional<std::wstring> path;
  };
  const OptionCase cases[] = {
      {"no arguments", {}, std::nullopt},
      {"the key file option is another", {L"--room-key-file=a.key"}, std::nullopt},
      {"present", {L"--new-room-key=D:\\密钥\\lab 3.key"}, L"D:\\密钥\\lab 3.key"},
      {"last wins", {L"--new-room-key=first.key", L"--new-room-key=second.key"}, L"second.key"},
      {"an empty path", {L"--new-room-key="}, L""},
  };
  for (const OptionCase& entry : cases) {
    EXPECT_EQ(newRoomKeyOption(entry.arguments), entry.path) << entry.name;
  }
  EXPECT_EQ(newRoomKeyOption(std::vector<std::string>{"--headless", "--new-room-key=/etc/lab.key"}),
            std::optional<std::string>("/etc/lab.key"));
}

}  // namespace
}  // namespace zorvi
