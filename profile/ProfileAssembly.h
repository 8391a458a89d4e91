#pragma once
// Assembly of the local machine's profile from its sources, and the profile line of the main
// window. The operating system is reached only through the interfaces below.

#include <chrono>
#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/MessagePrompt.h"
#include "profile/ConsoleCapture.h"
#include "profile/ProfileSources.h"

namespace zorvi {

inline constexpr std::string_view NVIDIA_DRIVER_FIELD = "Driver Version";
inline constexpr std::string_view NVIDIA_PRODUCT_FIELD = "Product Name";
inline constexpr std::string_view NVIDIA_VBIOS_FIELD = " VBIOS Version";

// A graphics report shorter than this means the NVIDIA tool did not run.
inline constexpr std::size_t GRAPHICS_REPORT_MINIMUM_BYTES = 200;
inline constexpr std::string_view TEXT_GRAPHICS_FAILED = "获取显卡数据失败，请检查电脑NV驱动是否正常！";

// Receives the profile line. Called on the start-up worker thread; the implementation hands the
// text to whoever owns the label.
class ProfileLineLabel {
 public:
  virtual ~ProfileLineLabel() = default;
  virtual void setText(std::string_view text) = 0;
};

struct ProfileSystem {
  ProfileSources& sources;
  ConsoleHost& console;
  // Shows the graphics warning, titled DEFAULT_MESSAGE_TITLE; the build waits until it is closed.
  MessagePrompt& prompt;
  std::chrono::milliseconds captureBound = CONSOLE_CAPTURE_BOUND;
  // Asked by whoever no longer waits for the build (the window closing); never asked by default.
  std::stop_token stop{};
  // The Windows box has no icon; the Linux agent has always shown this one as a warning.
  MessageIcon graphicsWarningIcon = MessageIcon::None;
};

// The local machine's profile text: nine values joined by MARK_PROFILE_FIELD_SEP. The console tools
// run at the same time (messages of the calling thread keep flowing); a graphics report under 200
// bytes shows the graphics warning once every other value is gathered. Blocks until done.
std::string buildMachineProfile(const ProfileSystem& system);

// The same for a build that may be given up: once `system.stop` is requested the console tool
// running is ended, no further source is asked, no warning is shown (a shown one closes), and the
// result is nothing.
std::optional<std::string> buildMachineProfileUnlessStopped(const ProfileSystem& system);

// The profile line of the main window for a profile text, or nothing when the text does not hold
// nine fields (an empty ninth field counts).
std::optional<std::string> profileLine(std::string_view profileText, std::string_view keptBiosName);

// Builds the profile and writes its line, with `keptBiosName`, to `label`; a profile without nine
// fields, or a build stopped through `system.stop`, leaves the label alone. Runs on the start-up
// worker thread.
void showLocalProfile(const ProfileSystem& system, std::string_view keptBiosName, ProfileLineLabel& label);

}  // namespace zorvi
