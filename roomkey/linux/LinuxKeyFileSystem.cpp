/*
 * Answers the key file lookup on Linux: whether a path is absent, by access(), and a file's first
 * bytes, by open() and a bounded read loop.
 */
#include "roomkey/linux/LinuxKeyFileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/GbkText.h"
#include "platform/posix/UniqueFd.h"

namespace zorvi {
namespace {

// "13 Permission denied": the number and the system's words for it.
std::string systemError(int error) { return std::to_string(error) + " " + gbkFromUtf8(std::strerror(error)); }

}  // namespace

bool LinuxKeyFileSystem::isMissing(const std::string& path) {
  // Any errno but ENOENT gives false, so such a path is then read and refused.
  return ::access(path.c_str(), F_OK) != 0 && errno == ENOENT;
}

FileBytes LinuxKeyFileSystem::readAtMost(const std::string& path, std::size_t limit) {
  const UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) {
    return {{}, FileBytes::Failure::Opening, systemError(errno)};
  }
  std::string bytes;
  char buffer[4096];
  while (bytes.size() < limit) {
    // Each read asks for no more than what is left under the limit, so bytes never exceeds it; a
    // limit of 0 reads nothing.
    const ssize_t got = ::read(file.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return {{}, FileBytes::Failure::Reading, systemError(errno)};
    }
    if (got == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return {std::move(bytes), FileBytes::Failure::None, {}};
}

}  // namespace zorvi
