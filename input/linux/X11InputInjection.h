#pragma once
// Replay through the XTEST extension of an X display, on a connection of its own: the pointer
// moves on the default screen and keys are found by keysym on whatever key the current layout puts
// them. Needs access to the display (the session's user, or an Xauthority cookie for it). Used
// from one thread, the one that replays.

#include <cstdint>
#include <string>

#include "input/InputInjection.h"
#include "input/linux/OpenedInjection.h"
#include "platform/linux/X11Display.h"

namespace zorvi {

class X11InputInjection final : public InputInjection {
 public:
  // Connects to `displayName` (empty: $DISPLAY). Nothing, with the reason, when the display does not
  // open or has no XTEST.
  static OpenedInjection<X11InputInjection> open(const std::string& displayName);

  ~X11InputInjection() override;
  X11InputInjection(const X11InputInjection&) = delete;
  X11InputInjection& operator=(const X11InputInjection&) = delete;

  // False once the connection to the server is lost (the server ended, the session logged out):
  // every call then does nothing and the display mode reads all zeros.
  bool connected() const { return connected_; }

  // The default screen: width and height as they are now (screen changes are followed), depth, and
  // the refresh rate RandR reports (0 without RandR).
  DisplayMode queryDisplayMode() override;
  // XTestFakeMotionEvent, the position first kept on the screen (the request carries 16-bit values).
  void setCursorPos(ScreenPoint position) override;
  // XTestFakeKeyEvent on the key the current layout gives the virtual key's keysym (or, for F13 to
  // F16, the keysym standard layouts put there instead); a code without a keysym, or a keysym on no
  // key, does nothing.
  void keyAction(std::uint32_t virtualKey, bool press) override;
  // XTestFakeButtonEvent with button 1, 3 or 2 for left, right or middle.
  void mouseButton(MouseButton button, bool press) override;

 private:
  X11InputInjection(UniqueDisplay display, int randrEventBase);
  static void onConnectionLost(_XDisplay* display, void* injection);
  // Takes what the server has sent: keyboard mapping and screen changes.
  void followServerChanges();
  DisplayMode readDisplayMode();

  UniqueDisplay display_;
  int randrEventBase_;  // -1 without RandR
  bool connected_ = true;
  DisplayMode mode_;
};

}  // namespace zorvi
