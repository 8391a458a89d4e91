#pragma once
// The local machine's profile on Windows: the console tools, CPUID, the user name, WMI through the
// script control and the version naming, assembled by ProfileAssembly.h.

#include <chrono>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/MessagePrompt.h"
#include "profile/ProfileAssembly.h"

namespace zorvi {

// The profile text of this machine. Runs on the GUI thread (a controller's request) or the start-up
// worker thread; window messages of the calling thread keep flowing while the tools run, bounded by
// `bound`. A missing NVIDIA tool shows the graphics warning through `prompt`, and the build waits
// until it is closed.
std::string buildMachineProfile(MessagePrompt& prompt, std::chrono::milliseconds bound = CONSOLE_CAPTURE_BOUND);

// Builds the profile and writes the profile line, with `keptBiosName`, to `label`, the graphics
// warning shown through `prompt`. Once `stop` is requested the tool running is ended, a warning
// shown closes, and nothing further is asked, shown or written. Runs on the start-up worker thread.
void showLocalProfile(ProfileLineLabel& label, std::string_view keptBiosName, MessagePrompt& prompt,
                      std::stop_token stop = {});

}  // namespace zorvi
