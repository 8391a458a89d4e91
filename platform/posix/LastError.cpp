/*
 * Builds failure lines from error numbers and logs them. logLastError reads errno first and
 * restores it after logging, since logging may change it.
 */
#include "platform/posix/LastError.h"

#include <cerrno>
#include <cstring>

#include "platform/Log.h"

namespace zorvi {

std::string errorText(int error) {
  // For an unknown number this returns null, and the text falls back to "error N".
  const char* description = strerrordesc_np(error);
  return description != nullptr ? description : "error " + std::to_string(error);
}

std::string describeFailure(std::string_view call, int error) {
  std::string line(call);
  line.append(" failed: ").append(std::to_string(error)).append(" (").append(errorText(error)).append(")");
  return line;
}

void logLastError(std::string_view call) {
  const int error = errno;
  logFailure(call, error);
  errno = error;
}

void logFailure(std::string_view call, int error) { logEvent("system", describeFailure(call, error)); }

}  // namespace zorvi
