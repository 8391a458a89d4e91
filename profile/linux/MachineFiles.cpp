#include "profile/linux/MachineFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/GbkText.h"
#include "platform/posix/LastError.h"
#include "platform/posix/UniqueFd.h"
#include "profile/HardwareTraitScript.h"
#include "profile/ProfileRules.h"
#include "profile/linux/LinuxProfileRules.h"

namespace zorvi {
namespace {

constexpr std::string_view PRODUCT_SERIAL_FILE = "sys/class/dmi/id/product_serial";
constexpr std::string_view BOARD_SERIAL_FILE = "sys/class/dmi/id/board_serial";
constexpr std::string_view BIOS_VERSION_FILE = "sys/class/dmi/id/bios_version";
constexpr std::string_view OS_RELEASE_FILE = "etc/os-release";
constexpr std::string_view OS_RELEASE_VENDOR_FILE = "usr/lib/os-release";
constexpr std::string_view MEMINFO_FILE = "proc/meminfo";

// The serial rule applied to one DMI attribute's value; empty when the file gives nothing.
std::string dmiSerial(const std::string& rootFolder, std::string_view path) {
  const auto content = readSystemFile(rootFolder, path);
  return content ? serialFromWmiValue(gbkFromUtf8(firstLine(*content))) : std::string();
}

}  // namespace

std::optional<std::string> readSystemFile(const std::string& rootFolder, std::string_view path) {
  const std::string fullPath = (std::filesystem::path(rootFolder) / path).string();
  // Logged under the file's name: a value missing from the profile is then explained in the log.
  const std::string call = "open(" + gbkFromUtf8(fullPath) + ")";
  // Without O_NONBLOCK opening a FIFO would wait for a writer that may never come.
  const UniqueFd file =
      ownedOrLogged<UniqueFd>(call, ::open(fullPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) {
    return std::nullopt;
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) {
    logLastError("fstat");
    return std::nullopt;
  }
  if (!S_ISREG(status.st_mode)) {
    return std::nullopt;
  }
  // Sized by reading, not by st_size: /proc and /sys files report 0 or a page whatever they hold.
  std::string content(SYSTEM_FILE_LIMIT, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    const ssize_t got = ::read(file.get(), content.data() + filled, content.size() - filled);
    if (got == 0) {
      break;
    }
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      logLastError("read");
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  content.resize(filled);
  return content;
}

std::string readDmiSerialNumber(const std::string& rootFolder) {
  std::string serial = dmiSerial(rootFolder, PRODUCT_SERIAL_FILE);
  return serial.empty() ? dmiSerial(rootFolder, BOARD_SERIAL_FILE) : serial;
}

std::string readBiosVersion(const std::string& rootFolder) {
  const auto content = readSystemFile(rootFolder, BIOS_VERSION_FILE);
  return content ? trimTraitSpaces(gbkFromUtf8(firstLine(*content))) : std::string();
}

std::string readOsName(const std::string& rootFolder) {
  auto content = readSystemFile(rootFolder, OS_RELEASE_FILE);
  if (!content) {
    content = readSystemFile(rootFolder, OS_RELEASE_VENDOR_FILE);
  }
  // Parsed as UTF-8 and converted after: a GBK trail byte can be a backslash, which would escape.
  return gbkFromUtf8(osReleaseName(content.value_or(std::string())));
}

std::string readTotalMemory(const std::string& rootFolder) {
  const auto content = readSystemFile(rootFolder, MEMINFO_FILE);
  const auto bytes = content ? memTotalBytes(*content) : std::nullopt;
  return bytes ? memoryFromTotalBytes(*bytes) : std::string();
}

std::string readKernelRelease() {
  struct utsname names {};
  return ::uname(&names) == 0 ? gbkFromUtf8(names.release) : std::string();
}

}  // namespace zorvi
