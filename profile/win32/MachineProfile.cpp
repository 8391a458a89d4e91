#include "profile/win32/MachineProfile.h"

#include <utility>

#include "profile/CpuBrand.h"
#include "profile/HardwareTraitScript.h"
#include "profile/ProfileRules.h"
#include "profile/win32/HardwareTrait.h"
#include "profile/win32/LoginName.h"
#include "profile/win32/OsVersion.h"
#include "profile/win32/Win32ConsoleHost.h"

namespace zorvi {
namespace {

// "wmic" for the serial number and the memory modules, WMI through the script control where it
// prints no heading, the BIOS name from WMI, the version from the version APIs.
class Win32ProfileSources final : public ProfileSources {
 public:
  std::string loginName() override { return readLoginName(); }
  ProfileTools tools() const override { return {WMIC_SERIAL_COMMAND, WMIC_MEMORY_COMMAND, NVIDIA_SMI_COMMAND}; }
  std::string serialNumber(std::string_view serialToolOutput) override {
    return serialFromWmicOrWmi(serialToolOutput, queryWmiBiosSerial);
  }
  std::string cpuBrand() override { return readCpuBrand(); }
  std::string memory(std::string_view memoryToolOutput) override {
    return memoryFromWmicOrWmi(memoryToolOutput, queryWmiMemoryCapacities);
  }
  std::string biosName() override { return queryHardwareTrait(TRAIT_INDEX_BIOS); }
  std::string osVersion() override {
    unsigned major = 0;
    unsigned minor = 0;
    return describeOsVersion(true, false, false, true, major, minor);
  }
  // The report reaches the rules as printed, its lines ended by CR LF.
  std::string graphicsReport(std::string_view graphicsToolOutput) override { return std::string(graphicsToolOutput); }
};

}  // namespace

std::string buildMachineProfile(MessagePrompt& prompt, std::chrono::milliseconds bound) {
  Win32ProfileSources sources;
  Win32ConsoleHost console;
  return buildMachineProfile(ProfileSystem{sources, console, prompt, bound});
}

void showLocalProfile(ProfileLineLabel& label, std::string_view keptBiosName, MessagePrompt& prompt,
                      std::stop_token stop) {
  Win32ProfileSources sources;
  Win32ConsoleHost console;
  showLocalProfile(ProfileSystem{sources, console, prompt, CONSOLE_CAPTURE_BOUND, std::move(stop)}, keptBiosName,
                   label);
}

}  // namespace zorvi
