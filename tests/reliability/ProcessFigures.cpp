#include "tests/reliability/ProcessFigures.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace zorvi::test {
namespace {

std::size_t statusKiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string name;
  while (status >> name) {
    if (name == field) {
      std::size_t kib = 0;
      status >> kib;
      return kib;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace

std::size_t residentKiB() { return statusKiB("VmRSS:"); }

std::size_t peakResidentKiB() { return statusKiB("VmHWM:"); }

void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }

std::size_t openDescriptors() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The sanitizers probe memory through a pipe they open and close at once, on whichever thread
    // runs the check, so a pipe may come and go while we count; the code under test opens none.
    // An entry that cannot be read any more was closed while we counted.
    std::error_code gone;
    const std::string target = std::filesystem::read_symlink(entry.path(), gone).string();
    if (!gone && target.rfind("pipe:", 0) != 0) {
      ++count;
    }
  }
  return count;
}

}  // namespace zorvi::test
