#pragma once
// The text rules that cut the Linux sources of the machine profile down to values: os-release,
// "dmidecode -t 17", /proc/meminfo and the line ends of "nvidia-smi -q". Pure functions over text;
// the values they give then pass through the same rules as on Windows (ProfileRules.h).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvi {

// The name os-release documents for a system that names itself nowhere.
inline constexpr std::string_view OS_RELEASE_DEFAULT_NAME = "Linux";

// The assignments of an os-release file (UTF-8): KEY=VALUE lines, the value unquoted, in double
// quotes or in single quotes, with shell-style backslash escapes (inside double quotes only before
// $ ` " \). Blank lines and lines starting with '#' are skipped, and so are malformed lines (no '=',
// a key that is no shell name, an unclosed quote). A later assignment of a key wins.
std::map<std::string, std::string> osReleaseFields(std::string_view text);

// The system's name from os-release text: PRETTY_NAME; else NAME and VERSION joined by a space,
// NAME defaulting to OS_RELEASE_DEFAULT_NAME; an empty value counts as missing. UTF-8.
std::string osReleaseName(std::string_view text);

// The profile's system text in the shape of the Windows one ("Windows 10  (Build:19045)"): the
// name, two spaces and "(Kernel:<release>)", e.g. "Debian GNU/Linux 12 (bookworm)  (Kernel:6.1.0-21-amd64)".
// Without a kernel release, the name alone.
std::string linuxOsVersion(std::string_view name, std::string_view kernelRelease);

// The size of each installed memory module in "dmidecode -t 17" output, as a decimal byte count,
// in the order printed: the "Size:" line of each "Memory Device" section, read as a whole number
// and one of the units bytes, kB, MB, GB, TB, PB, EB (powers of 1024). Empty slots ("No Module
// Installed"), zero, unknown units, numbers too big for 64 bits and anything else are skipped, as
// are error texts and sizes outside a memory device ("Volatile Size:", "Installed Size:").
std::vector<std::string> dmidecodeModuleCapacities(std::string_view output);

// MemTotal of /proc/meminfo text in bytes; nothing when the line is missing, is not a whole number
// of kB, is zero or does not fit 64 bits.
std::optional<std::uint64_t> memTotalBytes(std::string_view meminfo);

// A total memory size written as the Windows rule writes one module's capacity ("15.5G").
std::string memoryFromTotalBytes(std::uint64_t bytes);

// `text` with every LF that has no CR before it written CR LF, so reports printed on Linux read
// like those of Windows (nvidiaSmiValue ends a value at CR LF).
std::string withCrLfLineEnds(std::string_view text);

// The text up to its first line end (LF or CR), as a one-line sysfs attribute holds its value.
std::string_view firstLine(std::string_view text);

}  // namespace zorvi
