#include "console/linux/XdgUserFolders.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/GbkText.h"
#include "profile/ConsoleCapture.h"
#include "profile/posix/PosixConsoleHost.h"

namespace zorvi {
namespace {

// Standard error dropped: a missing tool's "not found" must not read as a path.
constexpr std::string_view XDG_DESKTOP_COMMAND = "xdg-user-dir DESKTOP 2>/dev/null";

std::string xdgUserDirAnswer() {
  PosixConsoleHost host;
  std::string answer = captureConsoleOutput(host, XDG_DESKTOP_COMMAND, XDG_USER_DIR_BOUND);
  while (answer.ends_with('\n')) {
    answer.pop_back();
  }
  return answer;
}

// The candidate (UTF-8) as GBK when it can serve as the desktop directory.
std::optional<std::string> usableDirectory(const std::string& candidate) {
  struct stat status {};
  if (!candidate.starts_with('/') || ::stat(candidate.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return std::nullopt;
  }
  // A name GBK cannot write would come back from the GBK path as another folder.
  std::string gbk = gbkFromUtf8(candidate);
  if (utf8FromGbk(gbk) != candidate) {
    return std::nullopt;
  }
  return gbk;
}

}  // namespace

std::string xdgDesktopDirectory() {
  std::vector<std::string> candidates{xdgUserDirAnswer()};
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    candidates.push_back(std::string(home) + "/Desktop");
    candidates.push_back(home);
  }
  for (const std::string& candidate : candidates) {
    if (std::optional<std::string> directory = usableDirectory(candidate)) {
      return std::move(*directory);
    }
  }
  return {};
}

}  // namespace zorvi
