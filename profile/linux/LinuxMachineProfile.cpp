#include "profile/linux/LinuxMachineProfile.h"

#include "platform/GbkText.h"
#include "profile/CpuBrand.h"
#include "profile/ProfileRules.h"
#include "profile/linux/LinuxProfileRules.h"
#include "profile/linux/LoginName.h"
#include "profile/linux/MachineFiles.h"
#include "protocol/Payloads.h"

namespace zorvi {

std::string buildLinuxMachineProfile(const LinuxProfileSystem& system) {
  MachineProfile profile;
  profile.userName = readLoginName();

  // Side by side, as on Windows: a build takes as long as the slower tool, not both.
  const std::string commands[] = {std::string(DMIDECODE_MEMORY_COMMAND), std::string(NVIDIA_SMI_COMMAND)};
  const std::vector<std::string> outputs = captureConsoleOutputs(system.console, commands, system.captureBound);
  const std::string& memoryOutput = outputs[0];
  const std::string& graphicsReport = outputs[1];

  profile.serialNumber = readDmiSerialNumber(system.rootFolder);
  profile.cpu = shortenCpuBrand(readCpuBrand());
  // dmidecode reads the DMI table, which only root may: any other account gets the total instead.
  const std::vector<std::string> modules = dmidecodeModuleCapacities(memoryOutput);
  profile.memory = modules.empty() ? readTotalMemory(system.rootFolder) : memoryFromCapacities(modules);
  profile.bios = readBiosVersion(system.rootFolder);
  profile.osVersion = linuxOsVersion(readOsName(system.rootFolder), readKernelRelease());

  if (graphicsReport.size() < GRAPHICS_REPORT_MINIMUM_BYTES) {
    system.prompt.showMessage(TEXT_GRAPHICS_FAILED, DEFAULT_MESSAGE_TITLE, MessageIcon::Warning);
  }
  // The tool prints UTF-8 with LF line ends; the Windows rules read GBK lines ended by CR LF.
  const std::string report = withCrLfLineEnds(gbkFromUtf8(graphicsReport));
  profile.gpuDriver = nvidiaSmiValue(report, NVIDIA_DRIVER_FIELD);
  profile.gpuName = nvidiaSmiValue(report, NVIDIA_PRODUCT_FIELD);
  profile.vbios = nvidiaSmiValue(report, NVIDIA_VBIOS_FIELD);
  return joinProfile(profile);
}

}  // namespace zorvi
