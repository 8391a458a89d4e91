#pragma once
// The local machine's profile on Linux, for the agent: the same nine fields in the same order as on
// Windows, from the account database, the DMI table in sysfs, CPUID, os-release and uname, and the
// console tools "dmidecode -t 17" and "nvidia-smi -q", assembled by ProfileAssembly.h.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/MessagePrompt.h"
#include "profile/ConsoleCapture.h"

namespace zorvi {

inline constexpr std::string_view DMIDECODE_MEMORY_COMMAND = "dmidecode -t 17";

struct LinuxProfileSystem {
  ConsoleHost& console;          // runs the two tools; its pause() keeps the caller's loop running
  MessagePrompt& prompt;         // shows the graphics warning; returns once it is dismissed
  std::string rootFolder = "/";  // where sys/, etc/, usr/lib/ and proc/ are read (tests: a fixture tree)
  std::chrono::milliseconds captureBound = CONSOLE_CAPTURE_BOUND;
};

// The profile text of this machine: nine GBK values joined by MARK_PROFILE_FIELD_SEP. Both tools
// run at the same time, bounded by `captureBound` (a hung one is ended and its output so far used).
// Memory comes from dmidecode's module sizes, else MemTotal; a graphics report under
// GRAPHICS_REPORT_MINIMUM_BYTES (no nvidia-smi, no driver) shows TEXT_GRAPHICS_FAILED through
// `prompt` with the warning icon once every other value is gathered, and the build waits for it.
// Any missing or unreadable source leaves its value empty; never fails. Any thread; blocks until
// done.
std::string buildLinuxMachineProfile(const LinuxProfileSystem& system);

}  // namespace zorvi
