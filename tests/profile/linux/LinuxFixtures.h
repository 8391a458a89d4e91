#pragma once
// Fixture files of the Linux profile and scratch folders of the tests' own, removed afterwards.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace zorvi::test {

// Narrow literals are GBK in this build; u8 literals stay UTF-8, as Linux files and names are.
inline std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline std::filesystem::path linuxFixturePath(const std::string& name) {
  return std::filesystem::path(ZORVI_PROFILE_FIXTURES) / "linux" / name;
}

inline std::string linuxFixture(const std::string& name) {
  std::ifstream file(linuxFixturePath(name), std::ios::binary);
  EXPECT_TRUE(file) << name;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// A folder under /tmp for one test, with everything in it removed when the object goes.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorvi-profile-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    }
    EXPECT_FALSE(path_.empty()) << "no scratch folder";
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }
  std::string text() const { return path_.string(); }

  // Writes `content` to `relative`, making the folders on the way.
  std::filesystem::path write(const std::string& relative, std::string_view content) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return file;
  }

  // A copy of the fixture machine tree `machine` (under linux/machines) in this folder.
  void copyMachine(const std::string& machine) const {
    std::filesystem::copy(linuxFixturePath("machines/" + machine), path_, std::filesystem::copy_options::recursive);
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zorvi::test
