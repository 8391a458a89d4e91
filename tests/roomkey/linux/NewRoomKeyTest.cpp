// A new generated room key on real Linux files: made with mode 0600 whatever the umask, taken by
// the agent's key file lookup, never written over an existing file, and not left half made.

#include "roomkey/linux/LinuxClosedFileMaker.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "roomkey/linux/LinuxKeyFileSystem.h"
#include "roomkey/openssl/OpenSslCrypto.h"

namespace zorvi {
namespace {

namespace fs = std::filesystem;

class LinuxNewRoomKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zorvi-new-key-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { fs::remove_all(folder); }

  fs::path folder;
  OpenSslCrypto crypto;
  LinuxClosedFileMaker maker;
};

TEST_F(LinuxNewRoomKeyTest, TheFileIsTheOwnersAloneAndTheAgentTakesIt) {
  const mode_t previous = ::umask(0);  // the widest umask: the mode must not depend on it
  const std::string path = (folder / "ZorviSync.key").string();
  const std::string problem = writeNewRoomKey(crypto, maker, path);
  ::umask(previous);
  ASSERT_EQ(problem, "");
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(S_IRUSR | S_IWUSR));

  LinuxKeyFileSystem files;
  const std::optional<RoomKeyFile<std::string>> found = findRoomKeyFile({}, folder.string(), files);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->reading.problem, "");
  EXPECT_EQ(found->reading.material.form, KeyMaterial::Form::Generated);
  EXPECT_EQ(found->reading.material.secret.size(), 32u);
}

TEST_F(LinuxNewRoomKeyTest, AnExistingFileIsLeftAsItWas) {
  const std::string path = (folder / "lab.key").string();
  std::ofstream(path, std::ios::binary) << "an administrator's passphrase\n";
  EXPECT_EQ(writeNewRoomKey(crypto, maker, path), "文件已经存在，不会覆盖");
  std::ostringstream content;
  content << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(content.str(), "an administrator's passphrase\n");
}

TEST_F(LinuxNewRoomKeyTest, AFileThatCannotBeMadeIsToldWithErrno) {
  const std::string path = (folder / "no such folder" / "lab.key").string();
  EXPECT_EQ(writeNewRoomKey(crypto, maker, path).rfind("无法创建（系统错误 2 ", 0), 0u);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(LinuxNewRoomKeyTest, AFileThatCannotBeWrittenWholeIsRemoved) {
  // A file size limit below the key's length makes the write fail (EFBIG once SIGXFSZ is ignored)
  // after the file was made.
  const std::string path = (folder / "lab.key").string();
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  small.rlim_cur = 10;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string problem = writeNewRoomKey(crypto, maker, path);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(problem.rfind("无法写入（系统错误 ", 0), 0u) << problem;
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace zorvi
