/*
 * Reads CPU time as the kernel counts it, in seconds. getrusage gives the whole process's user
 * plus system time, and the thread CPU clock gives the calling thread's. For a child,
 * /proc/<pid>/stat is scanned for an entry whose command matches and whose parent is this process,
 * and its ticks are converted with sysconf(_SC_CLK_TCK). The first matching entry in directory
 * order gives the answer.
 */
#include "benchmarks/pictures/linux/ProcessCpu.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zorvi::bench {
namespace {

// Microseconds are scaled into the fraction: 2 s and 500000 us give 2.5.
double seconds(const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; }

}  // namespace

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::optional<double> childCpuSeconds(std::string_view command) {
  const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  std::error_code error;
  // The error_code overload turns an unreadable /proc into an empty loop, so the result is then
  // nullopt. Entries such as plain files have no "stat" inside and are skipped below.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream file(entry.path() / "stat");
    std::string stat;
    if (!file || !std::getline(file, stat)) {
      continue;  // not a process, or gone since the listing
    }
    // pid (comm) state ppid ... utime stime are fields 14 and 15; comm may hold spaces, so the
    // fields are counted from its closing parenthesis.
    const std::size_t open = stat.find('(');
    // rfind, because the command itself may contain ')'.
    const std::size_t close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || stat.substr(open + 1, close - open - 1) != command) {
      continue;
    }
    // close + 2 skips ") ", so the stream starts at field 3, the state.
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    long parent = 0;
    fields >> state >> parent;
    // Only direct children count; a process of the same name started elsewhere is passed over.
    if (parent != getpid()) {
      continue;
    }
    std::string skipped;
    // Nine fields (5 to 13) are skipped, so the next two reads are field 14 (utime) and field 15
    // (stime).
    for (int field = 5; field <= 13; ++field) {
      fields >> skipped;
    }
    unsigned long long user = 0;
    unsigned long long system = 0;
    fields >> user >> system;
    // For example, 150 user and 50 system ticks at 100 ticks a second give 2.0 s.
    return static_cast<double>(user + system) / static_cast<double>(ticksPerSecond);
  }
  return std::nullopt;
}

}  // namespace zorvi::bench
