#include "profile/win32/MachineProfile.h"

#include <utility>

#include "profile/CpuBrand.h"
#include "profile/HardwareTraitScript.h"
#include "profile/win32/HardwareTrait.h"
#include "profile/win32/LoginName.h"
#include "profile/win32/OsVersion.h"
#include "profile/win32/Win32ConsoleHost.h"

namespace zorvi {
namespace {

class Win32ProfileSources final : public ProfileSources {
 public:
  std::string loginName() override { return readLoginName(); }
  std::string cpuBrand() override { return readCpuBrand(); }
  std::string osVersion() override {
    unsigned major = 0;
    unsigned minor = 0;
    return describeOsVersion(true, false, false, true, major, minor);
  }
  std::string biosName() override { return queryHardwareTrait(TRAIT_INDEX_BIOS); }
  std::string wmiBiosSerial() override { return queryWmiBiosSerial(); }
  std::vector<std::string> wmiMemoryCapacities() override { return queryWmiMemoryCapacities(); }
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
