/*
 * Builds the machine profile text from a ProfileSources implementation and turns it into the main
 * window's line. runTools hands the non-empty tool commands to one concurrent capture and routes
 * each output back to its field. buildMachineProfileUnlessStopped then asks the sources in their
 * documented order, checks the stop token around the graphics warning, and reads three fields from
 * the graphics report. showLocalProfile chains the build with profileLine and writes to the label
 * only when both give text.
 */
#include "profile/ProfileAssembly.h"

#include <utility>
#include <vector>

#include "profile/ProfileRules.h"
#include "protocol/Payloads.h"
#include "protocol/TextPrimitives.h"

namespace zorvi {
namespace {

struct ToolOutputs {
  std::string serial;
  std::string memory;
  std::string graphics;
};

// The tools run side by side: a build takes as long as the slowest of them, not their sum. A tool
// without a command does not run, and its output stays empty.
std::optional<ToolOutputs> runTools(const ProfileSystem& system) {
  const ProfileTools tools = system.sources.tools();
  ToolOutputs outputs;
  // Pairs each command with the field its output fills, so the compacted result can be routed back
  // by position.
  const std::pair<std::string_view, std::string*> roles[] = {{tools.serialCommand, &outputs.serial},
                                                             {tools.memoryCommand, &outputs.memory},
                                                             {tools.graphicsCommand, &outputs.graphics}};
  std::vector<std::string> commands;
  std::vector<std::string*> targets;
  for (const auto& [command, target] : roles) {
    if (!command.empty()) {
      commands.emplace_back(command);
      targets.push_back(target);
    }
  }
  // captured[i] belongs to targets[i]: on Linux the serial command is empty, so captured[0] fills
  // memory and captured[1] graphics. An empty optional from the capture ends the build with
  // nothing.
  std::optional<std::vector<std::string>> captured =
      captureConsoleOutputsUnlessStopped(system.console, commands, system.stop, system.captureBound);
  if (!captured) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < targets.size(); ++i) {
    *targets[i] = std::move((*captured)[i]);
  }
  return outputs;
}

}  // namespace

std::optional<std::string> buildMachineProfileUnlessStopped(const ProfileSystem& system) {
  ProfileSources& sources = system.sources;
  MachineProfile profile;
  // Asked before the tools run, as ProfileSources orders its calls.
  profile.userName = sources.loginName();
  const std::optional<ToolOutputs> outputs = runTools(system);
  if (!outputs) {
    return std::nullopt;
  }
  profile.serialNumber = sources.serialNumber(outputs->serial);
  profile.cpu = shortenCpuBrand(sources.cpuBrand());
  profile.memory = sources.memory(outputs->memory);
  profile.bios = sources.biosName();
  profile.osVersion = sources.osVersion();

  // The sources take a moment (WMI); a warning for a build nobody waits for would only hold it up.
  if (system.stop.stop_requested()) {
    return std::nullopt;
  }
  // Decided on the raw tool output, before graphicsReport converts it.
  if (outputs->graphics.size() < GRAPHICS_REPORT_MINIMUM_BYTES) {
    system.prompt.showMessage(TEXT_GRAPHICS_FAILED, DEFAULT_MESSAGE_TITLE, system.graphicsWarningIcon, system.stop);
    if (system.stop.stop_requested()) {  // the box was closed by the stop, not by its reader
      return std::nullopt;
    }
  }
  const std::string report = sources.graphicsReport(outputs->graphics);
  // A field missing from the report, or not ended by CR LF, leaves its value empty.
  profile.gpuDriver = nvidiaSmiValue(report, NVIDIA_DRIVER_FIELD);
  profile.gpuName = nvidiaSmiValue(report, NVIDIA_PRODUCT_FIELD);
  profile.vbios = nvidiaSmiValue(report, NVIDIA_VBIOS_FIELD);
  return joinProfile(profile);
}

std::string buildMachineProfile(const ProfileSystem& system) {
  return buildMachineProfileUnlessStopped(system).value_or(std::string());
}

std::optional<std::string> profileLine(std::string_view profileText, std::string_view keptBiosName) {
  const auto fields = splitProfileFields(profileText);
  if (!fields) {
    return std::nullopt;
  }
  // Display order differs from field order: the graphics name comes before the system version, and
  // the kept BIOS name is shown in place of the profile's own bios field.
  const auto& [userName, serialNumber, cpu, memory, osVersion, gpuName, bios, gpuDriver, vbios] = *fields;
  // Both CR LF pairs and lone CRs are dropped, so no carriage return from the serial reaches the
  // line.
  const std::string cleanSerial = replaceText(replaceText(serialNumber, "\r\n", ""), "\r", "");
  std::string line = "用户名：";
  line.append(userName)
      .append(" | SN码：")
      .append(cleanSerial)
      .append(" | CPU：")
      .append(cpu)
      .append(" | 内存：")
      .append(memory)
      .append(" | 显卡：")
      .append(gpuName)
      .append(" | 系统版本：")
      .append(osVersion)
      .append(" | BIOS版本：")
      .append(keptBiosName)
      .append(" | 独显驱动版本：")
      .append(gpuDriver)
      .append(" | VBIOS版本：")
      .append(vbios);
  return line;
}

void showLocalProfile(const ProfileSystem& system, std::string_view keptBiosName, ProfileLineLabel& label) {
  const std::optional<std::string> text = buildMachineProfileUnlessStopped(system);
  // The second check covers a stop requested after the build's own last check.
  if (!text || system.stop.stop_requested()) {
    return;
  }
  if (const auto line = profileLine(*text, keptBiosName)) {
    label.setText(*line);
  }
}

}  // namespace zorvi
