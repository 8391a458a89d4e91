// The key file lookup over a file system in memory: where the file beside the program is looked
// for at either path width, and what a run makes of a named, a missing, an unreadable or a usable
// file. The systems' own answers are checked on real files in win32/ and linux/.

#include "roomkey/RoomKeyFile.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvi {
namespace {

constexpr std::string_view PASSPHRASE = "bench B, lab 3, second floor";

// Only the paths in `files` hold anything; reading another fails to open with error 2, as a
// file that went between looking and reading would.
template <typename Path>
class FakeKeyFiles final : public KeyFileSystem<Path> {
 public:
  explicit FakeKeyFiles(std::map<Path, FileBytes> files) : files_(std::move(files)) {}

  bool isMissing(const Path& path) override { return !files_.contains(path); }
  FileBytes readAtMost(const Path& path, std::size_t limit) override {
    limits.push_back(limit);
    const auto found = files_.find(path);
    return found != files_.end() ? found->second : FileBytes{{}, FileBytes::Failure::Opening, "2"};
  }

  std::vector<std::size_t> limits;  // of every read, in order

 private:
  std::map<Path, FileBytes> files_;
};

FileBytes holding(std::string_view content) { return {std::string(content), FileBytes::Failure::None, {}}; }

template <typename Path>
struct BesideCase {
  const char* name;
  Path folder;
  Path path;
};

template <typename Path>
void expectFoundBeside(const BesideCase<Path>& entry) {
  FakeKeyFiles<Path> files({{entry.path, holding(PASSPHRASE)}});
  const std::optional<RoomKeyFile<Path>> file = findRoomKeyFile({}, entry.folder, files);
  ASSERT_TRUE(file.has_value()) << entry.name;
  EXPECT_TRUE(file->path == entry.path) << entry.name;
  EXPECT_EQ(file->reading.material.secret, PASSPHRASE) << entry.name;
  EXPECT_EQ(files.limits, std::vector<std::size_t>{64 * 1024}) << entry.name;
}

TEST(RoomKeyFile, TheFileBesideTheProgramIsInItsFolderWhateverItsFolderEndsIn) {
  const BesideCase<std::wstring> windowsPaths[] = {
      {"with its backslash", L"C:\\实验室\\", L"C:\\实验室\\ZorviSync.key"},
      {"without one", L"C:\\实验室", L"C:\\实验室\\ZorviSync.key"},
      {"with a slash", L"C:/实验室/", L"C:/实验室/ZorviSync.key"},
      {"no folder known", L"", L"ZorviSync.key"},
  };
  for (const auto& entry : windowsPaths) {
    expectFoundBeside(entry);
  }
  const BesideCase<std::string> linuxPaths[] = {
      {"without its slash", "/opt/zorvi", "/opt/zorvi/ZorviSync.key"},
      {"with one", "/opt/zorvi/", "/opt/zorvi/ZorviSync.key"},
  };
  for (const auto& entry : linuxPaths) {
    expectFoundBeside(entry);
  }
}

TEST(RoomKeyFile, ANamedFileWinsNothingIsAnOpenRoomAndAFileThereButUnusableIsRefused) {
  const std::string beside = "/opt/zorvi/ZorviSync.key";
  const std::string named = "/srv/keys/lab 3.key";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::map<std::string, FileBytes> files;
    std::optional<std::string> path;  // nothing: an open room
    std::string passphrase;
    std::string problem;
  };
  const Case cases[] = {
      {"nothing named, nothing beside", {"--headless"}, {}, std::nullopt, "", ""},
      {"beside the program", {}, {{beside, holding(PASSPHRASE)}}, beside, std::string(PASSPHRASE), ""},
      {"the named one wins",
       {"--room-key-file=" + named},
       {{beside, holding("a passphrase that is not the one named")}, {named, holding(PASSPHRASE)}},
       named,
       std::string(PASSPHRASE),
       ""},
      {"named but missing", {"--room-key-file=" + named}, {}, named, "", "无法打开（系统错误 2）"},
      {"beside but not to be opened",
       {},
       {{beside, {{}, FileBytes::Failure::Opening, "13 Permission denied"}}},
       beside,
       "",
       "无法打开（系统错误 13 Permission denied）"},
      {"named but not to be read",
       {"--room-key-file=" + named},
       {{named, {{}, FileBytes::Failure::Reading, "21"}}},
       named,
       "",
       "无法读取（系统错误 21）"},
      {"beside but empty", {}, {{beside, holding("")}}, beside, "", "文件是空的"},
  };
  for (const Case& entry : cases) {
    FakeKeyFiles<std::string> files(entry.files);
    const std::optional<RoomKeyFile<std::string>> file = findRoomKeyFile(entry.arguments, std::string("/opt/zorvi"), files);
    ASSERT_EQ(file.has_value(), entry.path.has_value()) << entry.name;
    if (file) {
      EXPECT_EQ(file->path, *entry.path) << entry.name;
      EXPECT_EQ(file->reading.material.secret, entry.passphrase) << entry.name;
      EXPECT_EQ(file->reading.problem, entry.problem) << entry.name;
    }
  }
}

}  // namespace
}  // namespace zorvi
