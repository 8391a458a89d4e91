#include "profile/linux/LinuxMachineProfile.h"

#include <stop_token>
#include <vector>

#include "platform/GbkText.h"
#include "profile/CpuBrand.h"
#include "profile/ProfileAssembly.h"
#include "profile/ProfileRules.h"
#include "profile/linux/LinuxProfileRules.h"
#include "profile/linux/LoginName.h"
#include "profile/linux/MachineFiles.h"

namespace zorvi {
namespace {

// The files under a root folder, "dmidecode" for the memory modules, CPUID and uname.
class LinuxProfileSources final : public ProfileSources {
 public:
  explicit LinuxProfileSources(const std::string& rootFolder) : rootFolder_(rootFolder) {}

  std::string loginName() override { return readLoginName(); }
  // The serial number comes from sysfs, so no tool runs for it.
  ProfileTools tools() const override { return {{}, DMIDECODE_MEMORY_COMMAND, NVIDIA_SMI_COMMAND}; }
  std::string serialNumber(std::string_view) override { return readDmiSerialNumber(rootFolder_); }
  std::string cpuBrand() override { return readCpuBrand(); }
  std::string memory(std::string_view memoryToolOutput) override {
    // dmidecode reads the DMI table, which only root may: any other account gets the total instead.
    const std::vector<std::string> modules = dmidecodeModuleCapacities(memoryToolOutput);
    return modules.empty() ? readTotalMemory(rootFolder_) : memoryFromCapacities(modules);
  }
  std::string biosName() override { return readBiosVersion(rootFolder_); }
  std::string osVersion() override { return linuxOsVersion(readOsName(rootFolder_), readKernelRelease()); }
  // The tool prints UTF-8 with LF line ends; the Windows rules read GBK lines ended by CR LF.
  std::string graphicsReport(std::string_view graphicsToolOutput) override {
    return withCrLfLineEnds(gbkFromUtf8(graphicsToolOutput));
  }

 private:
  const std::string& rootFolder_;
};

}  // namespace

std::string buildLinuxMachineProfile(const LinuxProfileSystem& system) {
  LinuxProfileSources sources(system.rootFolder);
  return buildMachineProfile(ProfileSystem{sources, system.console, system.prompt, system.captureBound,
                                           std::stop_token{}, MessageIcon::Warning});
}

}  // namespace zorvi
