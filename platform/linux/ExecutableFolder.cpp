/*
 * Finds the running binary's folder by reading the /proc/self/exe link and cutting it at its last
 * slash.
 */
#include "platform/linux/ExecutableFolder.h"

#include <unistd.h>

#include <climits>

namespace zorvi {

std::string executableFolder() {
  std::string path(PATH_MAX, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // A length that fills the whole buffer may be a truncated path, so it counts as failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) {
    return {};
  }
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace zorvi
