#pragma once
// The local machine's profile on Windows: the console tools, CPUID, the user name, WMI through the
// script control and the version naming, assembled by ProfileAssembly.h.

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "profile/ProfileAssembly.h"

namespace zorvi {

// The real message box: OK button, no owner window, task-modal, texts converted with code page 936.
// A box shown for a build that is stopped closes at once (and none is shown once it is stopped).
class TaskModalProfileMessageBox final : public ProfileMessageBox {
 public:
  explicit TaskModalProfileMessageBox(std::stop_token stop = {}) : stop_(std::move(stop)) {}
  void showMessage(std::string_view text, std::string_view caption) override;

 private:
  std::stop_token stop_;
};

// The profile text of this machine. Runs on the GUI thread (a controller's request) or the start-up
// worker thread; window messages of the calling thread keep flowing while the tools run. A missing
// NVIDIA tool shows the graphics warning box, and the build waits until it is closed.
std::string buildMachineProfile();

// The same, with the graphics warning shown through `messages` and the tools bounded by `bound`.
std::string buildMachineProfile(ProfileMessageBox& messages, std::chrono::milliseconds bound = CONSOLE_CAPTURE_BOUND);

// Builds the profile and writes the profile line, with `keptBiosName`, to `label`, the graphics
// warning shown through `messages`. Once `stop` is requested the tool running is ended and nothing
// further is asked, shown or written. Runs on the start-up worker thread.
void showLocalProfile(ProfileLineLabel& label, std::string_view keptBiosName, ProfileMessageBox& messages,
                      std::stop_token stop = {});

}  // namespace zorvi
