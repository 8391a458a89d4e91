#pragma once
// What a machine's profile is made of, in the profile's own terms: the user's login name, the
// serial number, the CPU, the memory, the BIOS, the system's version and the graphics report, and
// the console tools some of them read. Each operating system answers through its own adapter
// (profile/win32/MachineProfile.cpp, profile/linux/LinuxMachineProfile.cpp).

#include <string>
#include <string_view>

namespace zorvi {

// The console commands of a machine's tools. The assembly runs them side by side and hands each
// output to its source; an empty command is not run and its output is empty.
struct ProfileTools {
  std::string_view serialCommand;
  std::string_view memoryCommand;
  std::string_view graphicsCommand;
};

// Asked on the thread that builds the profile, each at most once, in this order: loginName, the
// tools, serialNumber, cpuBrand, memory, biosName, osVersion, graphicsReport. Every answer is GBK
// text, empty when the source gives nothing; none fails otherwise.
class ProfileSources {
 public:
  virtual ~ProfileSources() = default;
  virtual std::string loginName() = 0;
  virtual ProfileTools tools() const = 0;
  // The serial number, given what the serial tool printed.
  virtual std::string serialNumber(std::string_view serialToolOutput) = 0;
  // The processor's own brand text (the assembly shortens it).
  virtual std::string cpuBrand() = 0;
  // The memory as the profile writes it ("8G + 8G"), given what the memory tool printed.
  virtual std::string memory(std::string_view memoryToolOutput) = 0;
  virtual std::string biosName() = 0;
  // The system's name and version as the profile shows them ("Windows 10  (Build:19045)").
  virtual std::string osVersion() = 0;
  // What the graphics tool printed, as GBK lines ended by CR LF (the form nvidiaSmiValue reads).
  virtual std::string graphicsReport(std::string_view graphicsToolOutput) = 0;
};

}  // namespace zorvi
