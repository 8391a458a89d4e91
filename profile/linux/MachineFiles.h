#pragma once
// The machine's description in its system files, read under a root folder: "/" on the machine
// itself, a fixture tree in tests. Every value is GBK and empty when its files give nothing; no
// read ever waits for a writer. Any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvi {

// More than any of these files holds; a longer file is read only this far.
inline constexpr std::size_t SYSTEM_FILE_LIMIT = 64u * 1024u;

// The first SYSTEM_FILE_LIMIT bytes of the regular file at `path` (relative, e.g. "proc/meminfo")
// under `rootFolder`. Nothing when it is missing, cannot be opened (sysfs keeps the DMI serials for
// root), is no regular file (a FIFO or a device could block or never end) or a read fails.
std::optional<std::string> readSystemFile(const std::string& rootFolder, std::string_view path);

// The product serial number of the DMI table, else the board's, through the Windows serial rule
// (no spaces); empty when neither can be read or both are blank.
std::string readDmiSerialNumber(const std::string& rootFolder);

// The BIOS version of the DMI table, without surrounding spaces (readable by every user).
std::string readBiosVersion(const std::string& rootFolder);

// The system's name from etc/os-release, else usr/lib/os-release (see osReleaseName); a system
// with neither file is OS_RELEASE_DEFAULT_NAME.
std::string readOsName(const std::string& rootFolder);

// MemTotal of proc/meminfo as the profile writes a size ("15.5G"); empty when it cannot be read.
std::string readTotalMemory(const std::string& rootFolder);

// The running kernel's release (uname), e.g. "6.1.0-21-amd64"; empty if uname fails.
std::string readKernelRelease();

}  // namespace zorvi
