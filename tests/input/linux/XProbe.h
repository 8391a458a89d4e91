#pragma once
// The test's own connection to a display, reading back what the server holds: the pointer, its
// buttons, the keys down, the keyboard mapping; and changing the mapping or the screen size the way
// another client of the session would.

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "input/DisplayMode.h"

struct _XDisplay;

namespace zorvi::testing {

class XProbe {
 public:
  explicit XProbe(const std::string& displayName);
  ~XProbe();
  XProbe(const XProbe&) = delete;
  XProbe& operator=(const XProbe&) = delete;

  bool connected() const { return display_ != nullptr; }

  ScreenPoint pointer();
  // Button1Mask, Button2Mask, Button3Mask... of the pointer's state.
  unsigned buttonMask();
  // The keycodes held down now, ascending.
  std::vector<unsigned> keysDown();
  // The key the current mapping gives the keysym, 0 for none.
  unsigned keycodeOf(std::uint32_t keysym);

  // The highest keycode the mapping gives no keysym, 0 when every key has one.
  unsigned keycodeWithoutKeysyms();

  // Replaces the keysyms of one key (XChangeKeyboardMapping) and waits until the server has done it.
  void setKeysyms(unsigned keycode, const std::vector<std::uint32_t>& keysyms);
  // Gives the screen a new mode the way a display settings tool does: the new mode (its size and
  // the timings its refresh rate follows from) added to the first output, the screen resized to it,
  // the first CRTC lit with it. Waits until the server has done it; false when RandR refused.
  bool switchMode(unsigned width, unsigned height, unsigned long dotClock, unsigned horizontalTotal,
                  unsigned verticalTotal);

 private:
  _XDisplay* display_;
};

// Asks `condition` again every few milliseconds until it holds or five seconds have passed: another
// connection's requests reach the server in their own time.
template <class Condition>
bool eventually(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace zorvi::testing
