#pragma once
// Replay through one virtual input device made with /dev/uinput: for Wayland sessions and text
// consoles, where no X display takes synthetic input. The device is an absolute pointer (ABS_X and
// ABS_Y over [0, UinputEvents::ABS_EXTENT], which the compositor maps onto the whole screen) with
// the left, right and middle buttons and every key of the virtual-key mapping. Keys are evdev codes
// of the US layout; the session's own layout interprets them. Needs write access to /dev/uinput
// (root, or a udev rule or group that grants it). Used from one thread, the one that replays.

#include <cstdint>
#include <string>
#include <vector>

#include "input/InputInjection.h"
#include "input/linux/OpenedInjection.h"
#include "input/linux/UinputEvents.h"
#include "platform/posix/UniqueFd.h"

namespace zorvi {

class UinputInjection final : public InputInjection {
 public:
  static constexpr char DEFAULT_PATH[] = "/dev/uinput";
  static constexpr char DEVICE_NAME[] = "Zorvi Sync input replay";

  // Creates the device through `path` (UTF-8). Nothing, with the reason, when the path cannot be
  // opened for writing (also logged) or does not accept the device's setup (no uinput there, or a
  // kernel without UI_DEV_SETUP).
  static OpenedInjection<UinputInjection> open(const std::string& path);

  // Destroys the device; the kernel releases the keys and buttons it still holds down.
  ~UinputInjection() override;
  UinputInjection(const UinputInjection&) = delete;
  UinputInjection& operator=(const UinputInjection&) = delete;

  // The device's name under /sys/devices/virtual/input ("input17"), empty when the kernel does
  // not tell it.
  const std::string& systemName() const { return systemName_; }

  // The absolute range, not the screen: ABS_EXTENT by ABS_EXTENT, depth and refresh 0. A fraction
  // of it lands at the same fraction of the screen.
  DisplayMode queryDisplayMode() override;
  void setCursorPos(ScreenPoint position) override;
  // A press of a key this device holds down is sent as its autorepeat, which the kernel passes on.
  void keyAction(std::uint32_t virtualKey, bool press) override;
  void mouseButton(MouseButton button, bool press) override;

 private:
  UinputInjection(UniqueFd descriptor, std::string systemName);
  // Write errors are not reported: replay has no use for them.
  void write(const std::vector<input_event>& events);

  UniqueFd descriptor_;
  std::string systemName_;
  UinputEncoder encoder_;
};

}  // namespace zorvi
