/*
 * Writes a new file at the path only if nothing is there, readable and writable by its owner
 * alone, and syncs it to disk; a failed write removes the half-made file.
 */
#include "roomkey/linux/LinuxClosedFileMaker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/GbkText.h"
#include "platform/LoggedCall.h"
#include "platform/posix/UniqueFd.h"

namespace zorvi {
namespace {

std::string systemError(int error) { return std::to_string(error) + " " + gbkFromUtf8(std::strerror(error)); }

bool writeAll(int file, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(file, bytes.data(), bytes.size());
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    // A zero-byte write is a failure too, so the loop cannot spin without progress.
    if (wrote <= 0) {
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(wrote));
  }
  // Empty bytes skip the loop and only sync.
  return ::fsync(file) == 0;
}

}  // namespace

MadeFile LinuxClosedFileMaker::makeClosed(const std::string& path, std::string_view bytes) {
  UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR));
  if (!file) {
    const int error = errno;
    // An existing path is its own answer, with no system error text and nothing logged.
    if (error == EEXIST) {
      return {MadeFile::Failure::Exists, {}};
    }
    logLastError("open");
    return {MadeFile::Failure::Creating, systemError(error)};
  }
  if (!writeAll(file.get(), bytes)) {
    logLastError("write");
    const int error = errno;
    file = UniqueFd();
    ::unlink(path.c_str());
    return {MadeFile::Failure::Writing, systemError(error)};
  }
  return {};
}

}  // namespace zorvi
