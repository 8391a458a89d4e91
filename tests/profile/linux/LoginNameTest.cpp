// The account name on Linux: the user database first, the environment for an account without an
// entry, and the Windows 50-byte rule counted in GBK bytes, not UTF-8 ones.

#include "profile/linux/LoginName.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "platform/GbkText.h"
#include "tests/profile/linux/LinuxFixtures.h"

namespace zorvi {
namespace {

using test::utf8;

struct NameCase {
  const char* name;
  std::string utf8Name;
  std::string expected;
  friend void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }
};

class LoginNameFromUtf8 : public ::testing::TestWithParam<NameCase> {};

TEST_P(LoginNameFromUtf8, KeepsWhatFitsFiftyGbkBytes) {
  EXPECT_EQ(loginNameFromUtf8(GetParam().utf8Name), GetParam().expected);
}

std::string repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += piece;
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Names, LoginNameFromUtf8,
    ::testing::Values(NameCase{"ascii", "admin", "admin"}, NameCase{"chinese_as_gbk", utf8(u8"张三"), "张三"},
                      NameCase{"empty", "", ""},
                      NameCase{"ascii_49_bytes_fit", std::string(49, 'a'), std::string(49, 'a')},
                      NameCase{"ascii_50_bytes_do_not", std::string(50, 'a'), ""},
                      // 24 characters: 72 bytes of UTF-8, 48 of GBK.
                      NameCase{"chinese_counted_in_gbk_bytes", repeated(utf8(u8"李"), 24), repeated("李", 24)},
                      NameCase{"chinese_25_characters_are_50_gbk_bytes", repeated(utf8(u8"李"), 25), ""},
                      NameCase{"character_gbk_lacks", utf8(u8"ann😀"), "ann?"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

class EnvironmentVariable {
 public:
  EnvironmentVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;
  ~EnvironmentVariable() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(ReadLoginName, TheUserDatabaseBeatsTheEnvironment) {
  const passwd* entry = ::getpwuid(::geteuid());
  ASSERT_NE(entry, nullptr) << "the test account has no entry";
  const std::string expected = loginNameFromUtf8(entry->pw_name);
  ASSERT_FALSE(expected.empty());
  const EnvironmentVariable user("USER", "someone-else");
  EXPECT_EQ(readLoginName(), expected);
}

// The name a child process gets for an effective user id no entry has, with this environment.
std::string nameOfAnAccountWithoutEntry(const char* user, const char* logname) {
  int ends[2];
  if (::pipe(ends) != 0) {
    return "no pipe";
  }
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ends[0]);
    user != nullptr ? ::setenv("USER", user, 1) : ::unsetenv("USER");
    logname != nullptr ? ::setenv("LOGNAME", logname, 1) : ::unsetenv("LOGNAME");
    std::string name = ::seteuid(4'000'017) == 0 ? readLoginName() : std::string("seteuid failed");
    name += '\n';
    const bool written = ::write(ends[1], name.data(), name.size()) == static_cast<ssize_t>(name.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(ends[1]);
  std::string name;
  char buffer[256];
  ssize_t got = 0;
  while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0) {
    name.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return name;
}

TEST(ReadLoginName, AnAccountWithoutEntryTakesUserThenLogname) {
  if (::geteuid() != 0 || ::getpwuid(4'000'017) != nullptr) {
    GTEST_SKIP() << "needs root to take on a user id that has no entry";
  }
  EXPECT_EQ(nameOfAnAccountWithoutEntry("builder", "logger"), "builder\n");
  EXPECT_EQ(nameOfAnAccountWithoutEntry(nullptr, "logger"), "logger\n");
  EXPECT_EQ(nameOfAnAccountWithoutEntry("", "logger"), "logger\n");
  EXPECT_EQ(nameOfAnAccountWithoutEntry(nullptr, nullptr), "\n");
}

}  // namespace
}  // namespace zorvi
