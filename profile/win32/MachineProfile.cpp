#include "profile/win32/MachineProfile.h"

#include <windows.h>

#include <utility>

#include "platform/win32/WideText.h"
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

void TaskModalProfileMessageBox::showMessage(std::string_view text, std::string_view caption) {
  // A quit message ends the box's own message loop (the box leaves it queued for the thread), so a
  // stop posts one to this thread. The thread's queue must exist before the stop can post to it.
  if (stop_.stop_possible()) {
    MSG none;
    PeekMessageW(&none, nullptr, 0, 0, PM_NOREMOVE);
  }
  const DWORD thread = GetCurrentThreadId();
  const std::stop_callback closeBox(stop_, [thread] { PostThreadMessageW(thread, WM_QUIT, 0, 0); });
  if (stop_.stop_requested()) {
    return;
  }
  MessageBoxW(nullptr, wideFromGbk(text).c_str(), wideFromGbk(caption).c_str(), MB_OK | MB_TASKMODAL);
}

std::string buildMachineProfile(ProfileMessageBox& messages, std::chrono::milliseconds bound) {
  Win32ProfileSources sources;
  Win32ConsoleHost console;
  return buildMachineProfile(ProfileSystem{sources, console, messages, bound});
}

std::string buildMachineProfile() {
  TaskModalProfileMessageBox messages;
  return buildMachineProfile(messages);
}

void showLocalProfile(ProfileLineLabel& label, std::string_view keptBiosName, ProfileMessageBox& messages,
                      std::stop_token stop) {
  Win32ProfileSources sources;
  Win32ConsoleHost console;
  showLocalProfile(ProfileSystem{sources, console, messages, CONSOLE_CAPTURE_BOUND, std::move(stop)}, keptBiosName,
                   label);
}

}  // namespace zorvi
