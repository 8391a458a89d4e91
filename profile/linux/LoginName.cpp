/*
 * Finds the login name on Linux. It tries the user database entry for the effective user, then
 * $USER, then $LOGNAME, and passes the first non-empty UTF-8 text to loginNameFromUtf8. That
 * function converts the text to GBK and feeds it to loginNameThrough through a callback shaped
 * like GetUserNameA.
 */
#include "profile/linux/LoginName.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/GbkText.h"
#include "profile/LoginName.h"

namespace zorvi {
namespace {

// Caps the doubling in accountName: an ERANGE at this size ends the loop with empty text instead
// of growing further.
constexpr std::size_t PASSWD_BUFFER_MAXIMUM = 1u << 20;

// The user database's name for the effective user; empty when it has no entry.
std::string accountName() {
  // sysconf gives -1 when the system states no limit, so the buffer then starts at 1024 bytes.
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit, so the buffer doubles (1024, 2048, …) and the lookup
    // repeats.
    if (error == ERANGE && buffer.size() < PASSWD_BUFFER_MAXIMUM) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // A failed lookup, or a user with no entry (found stays null), gives empty text.
    return error == 0 && found != nullptr && found->pw_name != nullptr ? std::string(found->pw_name) : std::string();
  }
}

std::string environmentText(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

}  // namespace

std::string loginNameFromUtf8(std::string_view utf8Name) {
  const std::string name = gbkFromUtf8(utf8Name);
  // GetUserNameA's contract, so the Windows rule decides what fits.
  return loginNameThrough([&name](char* buffer, std::uint32_t* size) {
    // The terminating zero must fit. A 5-byte name needs a size of at least 6, and a refusal
    // leaves *size unchanged.
    if (name.empty() || name.size() + 1 > *size) {
      return false;
    }
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    *size = static_cast<std::uint32_t>(name.size() + 1);
    return true;
  });
}

std::string readLoginName() {
  std::string name = accountName();
  if (name.empty()) {
    name = environmentText("USER");
  }
  if (name.empty()) {
    name = environmentText("LOGNAME");
  }
  return loginNameFromUtf8(name);
}

}  // namespace zorvi
