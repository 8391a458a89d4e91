/*
 * Checks ownedOrLogged and UniqueFd against real POSIX descriptors. A failed open gives an empty
 * owner and exactly one "system" line naming the call, errno and its text, while errno stays set.
 * A successful open logs nothing. Moving a UniqueFd leaves closing to the new owner alone. Each
 * case makes its own RecordedLog, so lines from one case never reach another.
 */
#include <fcntl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/LastError.h"
#include "platform/posix/UniqueFd.h"
#include "tests/platform/RecordedLog.h"

namespace zorvi {
namespace {

TEST(LoggedCall, AFailedOpenLeavesOneLineWithTheCallErrnoAndItsText) {
  struct FailedOpen {
    const char* path;
    int flags;
    int error;
    const char* line;
  };
  const FailedOpen opens[] = {
      {"/zorvi-no-such-folder/file", O_RDONLY, ENOENT, "system: open failed: 2 (No such file or directory)"},
      {"/", O_WRONLY, EISDIR, "system: open failed: 21 (Is a directory)"},
  };
  for (const FailedOpen& failed : opens) {
    test::RecordedLog log;
    const UniqueFd file = ownedOrLogged<UniqueFd>("open", ::open(failed.path, failed.flags | O_CLOEXEC));
    EXPECT_FALSE(file) << failed.path;
    EXPECT_EQ(errno, failed.error) << failed.path;  // still there for the caller
    EXPECT_EQ(log.lines, std::vector<std::string>{failed.line});
  }
}

TEST(LoggedCall, ASuccessfulOpenLeavesNoLine) {
  test::RecordedLog log;
  const UniqueFd file = ownedOrLogged<UniqueFd>("open", ::open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_TRUE(file);
  EXPECT_TRUE(log.lines.empty());
}

// F_GETFD fails on a descriptor that is not open, so -1 here means an owner closed it.
bool isOpen(int descriptor) { return ::fcntl(descriptor, F_GETFD) != -1; }

TEST(UniqueFd, OnlyTheLastOwnerClosesAndOnlyOnce) {
  std::optional<UniqueFd> first(std::in_place, ::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int descriptor = first->get();
  ASSERT_TRUE(isOpen(descriptor));
  std::optional<UniqueFd> last(std::in_place, std::move(*first));
  EXPECT_FALSE(*first);
  last.reset();
  EXPECT_FALSE(isOpen(descriptor));
  // The system hands the lowest free number out next: the same one. The owner it was moved from
  // must not close it again when it goes.
  const UniqueFd reopened(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(reopened.get(), descriptor);
  // The moved-from owner must not close the reopened descriptor here; if it did, isOpen would fail
  // on the next line.
  first.reset();
  EXPECT_TRUE(isOpen(descriptor));
}

}  // namespace
}  // namespace zorvi
