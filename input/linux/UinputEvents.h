#pragma once
// What the replay device writes to /dev/uinput for each action: the input events of one frame,
// ended by EV_SYN/SYN_REPORT. Portable, testable without a device.

#include <linux/input.h>

#include <cstdint>
#include <set>
#include <vector>

#include "input/DisplayMode.h"
#include "input/KeyNameTable.h"

namespace zorvi {

namespace UinputEvents {

// ABS_X and ABS_Y run over [0, ABS_EXTENT]; the compositor maps that range onto the whole screen.
inline constexpr std::int32_t ABS_EXTENT = 32767;

// The value of an EV_KEY event.
enum class KeyMotion : std::int32_t { Release = 0, Press = 1, Repeat = 2 };

// BTN_LEFT, BTN_RIGHT or BTN_MIDDLE.
std::uint16_t buttonCode(MouseButton button);

}  // namespace UinputEvents

// The frames of one device, which remembers the keys it holds down between actions.
class UinputEncoder {
 public:
  // Each coordinate clamped to [0, ABS_EXTENT]. Each axis first steps one unit aside within the
  // frame: the kernel drops an axis value equal to the device's previous one, and another device
  // may have moved the pointer since.
  std::vector<input_event> pointerMove(ScreenPoint position) const;
  // The evdev key of the virtual key going down or up; nothing for a code without one. The kernel
  // drops a press of a key the device already holds, so a repeated press goes as its autorepeat.
  std::vector<input_event> key(std::uint32_t virtualKey, bool press);
  // A mouse button going down or up wherever the pointer is.
  std::vector<input_event> button(MouseButton button, bool press) const;

 private:
  std::set<std::uint16_t> keysDown_;
};

}  // namespace zorvi
