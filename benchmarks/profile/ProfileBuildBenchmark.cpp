// Time of one profile build whose three console tools each take 300 ms: the tools run side by side,
// so a build should take about 0.3 s, not the 0.9 s of running them one after another.
// Stand-in "wmic" and "nvidia-smi" shell scripts (sleep 0.3, then print a recorded report) go first
// on PATH; the capture runs them through the POSIX host.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "profile/ProfileAssembly.h"
#include "profile/ProfileRules.h"
#include "profile/posix/PosixConsoleHost.h"
#include "protocol/Payloads.h"

namespace {

using Clock = std::chrono::steady_clock;
// An odd count, so the median is a single middle run.
constexpr int RUNS = 7;

// A Windows machine's sources: the stand-in "wmic" and "nvidia-smi", fixed values otherwise.
class FixedSources final : public zorvi::ProfileSources {
 public:
  std::string loginName() override { return "Admin"; }
  zorvi::ProfileTools tools() const override {
    return {zorvi::WMIC_SERIAL_COMMAND, zorvi::WMIC_MEMORY_COMMAND, zorvi::NVIDIA_SMI_COMMAND};
  }
  std::string serialNumber(std::string_view output) override {
    return zorvi::serialFromWmicOrWmi(output, [] { return std::string(); });
  }
  std::string cpuBrand() override { return "Intel(R) Core(TM) i7-9750H CPU @ 2.60GHz"; }
  std::string memory(std::string_view output) override {
    return zorvi::memoryFromWmicOrWmi(output, [] { return std::vector<std::string>(); });
  }
  std::string biosName() override { return "ALASKA - 1072009"; }
  std::string osVersion() override { return "Windows 10  (Build:19045)"; }
  // The nvidia-smi output is passed through unchanged as the graphics report.
  std::string graphicsReport(std::string_view output) override { return std::string(output); }
};

// Counts the messages the build shows; main prints the count as warnings.
class CountingProfileMessageBox final : public zorvi::MessagePrompt {
 public:
  void showMessage(std::string_view, std::string_view, zorvi::MessageIcon, std::stop_token) override { ++shown; }
  int shown = 0;
};

void writeScript(const std::string& path, const std::string& body) {
  // Every script sleeps 0.3 s before its body, which is what makes sequential captures take about
  // 0.9 s. The chmod to 0755 lets the shell execute it from PATH.
  std::ofstream(path) << "#!/bin/sh\nsleep 0.3\n" << body;
  ::chmod(path.c_str(), 0755);
}

// A folder of stand-in tools, put first on PATH for the commands the build runs.
std::string installStandInTools() {
  // mkdtemp replaces the XXXXXX in place, so `folder` then holds the created directory's name.
  char folder[] = "/tmp/zorvi-profile-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  const std::string fixtures = ZORVI_PROFILE_FIXTURES;
  writeScript(std::string(folder) + "/wmic",
              "case \"$*\" in\n"
              "  'bios get serialnumber') cat '" +
                  fixtures +
                  "/wmic-serial-oem.txt' ;;\n"
                  "  'memorychip get Capacity') cat '" +
                  fixtures +
                  "/wmic-memory-8g-8g.txt' ;;\n"
                  "esac\n");
  // nvidia-smi ignores its arguments and always prints the same fixture.
  writeScript(std::string(folder) + "/nvidia-smi", "cat '" + fixtures + "/nvidia-smi-current.txt'\n");
  ::setenv("PATH", (std::string(folder) + ":" + std::getenv("PATH")).c_str(), 1);
  return folder;
}

struct Figures {
  double median;
  double fastest;
  double slowest;
};

template <typename Work>
Figures timeRuns(Work work) {
  // Each run's elapsed time in seconds, sorted below so the ends are fastest and slowest.
  std::vector<double> seconds;
  for (int run = 0; run < RUNS; ++run) {
    const auto start = Clock::now();
    work();
    seconds.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  // With 7 runs, index 7 / 2 = 3 is the fourth fastest, the median.
  return {seconds[seconds.size() / 2], seconds.front(), seconds.back()};
}

void print(const char* what, const Figures& figures) {
  std::printf("  %-44s median %.3f s  (fastest %.3f s, slowest %.3f s)\n", what, figures.median, figures.fastest,
              figures.slowest);
}

}  // namespace

int main() {
  const std::string folder = installStandInTools();
  zorvi::PosixConsoleHost console;
  FixedSources sources;
  CountingProfileMessageBox messages;
  const zorvi::ProfileSystem system{sources, console, messages};

  std::string profileText;
  // profileText keeps the last run's payload for parsing below.
  const Figures together = timeRuns([&] { profileText = zorvi::buildMachineProfile(system); });
  // Baseline: the same three commands captured one after another, expected near 0.9 s against
  // about 0.3 s for the build.
  const Figures oneByOne = timeRuns([&] {
    for (const std::string_view command :
         {zorvi::WMIC_SERIAL_COMMAND, zorvi::WMIC_MEMORY_COMMAND, zorvi::NVIDIA_SMI_COMMAND}) {
      zorvi::captureConsoleOutput(console, command);
    }
  });

  // Parsing the last build's payload shows the fixtures' values made it through.
  const zorvi::MachineProfile profile = zorvi::readProfilePayload(profileText);
  std::printf("Machine profile build, three stand-in tools of 300 ms each, %d runs\n", RUNS);
  print("buildMachineProfile (tools side by side):", together);
  print("the three captures one after another:", oneByOne);
  std::printf("  profile: serial %s, memory %s, gpu %s, driver %s, vbios %s, warnings %d\n",
              profile.serialNumber.c_str(), profile.memory.c_str(), profile.gpuName.c_str(), profile.gpuDriver.c_str(),
              profile.vbios.c_str(), messages.shown);
  std::filesystem::remove_all(folder);
  return 0;
}
