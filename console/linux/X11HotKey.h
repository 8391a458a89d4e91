#pragma once
// F9 on Linux: a passive grab of the F9 key on the X root window, on a connection of its own, so
// that a press reaches the agent whichever window has the focus, also when the press is replayed
// from the controller. NumLock, CapsLock and ScrollLock on do not hide it; F9 with Shift, Control
// or Alt is not grabbed. While F9 is held its presses go to the agent only. GUI thread only.
//
// Use: open once; watch connectionFd() for input in the main loop (g_unix_fd_add, G_IO_IN) and
// call dispatchPending() when it is readable, and once right after opening, since Xlib may
// already hold events read while the grab was set up.

#include <functional>
#include <memory>
#include <string>

namespace zorvi {

class X11HotKey {
 public:
  // Connects to `displayName` (":0"; empty: $DISPLAY) and grabs F9 of the current keyboard layout
  // in every lock state. Nothing when no X server answers. A grab another client already holds
  // is logged and leaves isGrabbed() false; the rest of the grabs still work.
  static std::unique_ptr<X11HotKey> open(const std::string& displayName = {});
  // Releases the grabs and closes the connection.
  ~X11HotKey();

  X11HotKey(const X11HotKey&) = delete;
  X11HotKey& operator=(const X11HotKey&) = delete;

  // True when the server granted F9 in every lock state.
  bool isGrabbed() const;

  // The connection's file descriptor: readable when the server has sent something.
  int connectionFd() const;

  // Reads every event that has arrived, without waiting, and calls `onF9Pressed` once for each F9
  // press among them (auto-repeat included, as a held key repeats on Windows); other events are
  // dropped. The callback may run a nested main loop that calls this again; it must not destroy
  // this object.
  void dispatchPending(const std::function<void()>& onF9Pressed);

 private:
  struct Grab;
  explicit X11HotKey(std::unique_ptr<Grab> grab);

  std::unique_ptr<Grab> grab_;
};

}  // namespace zorvi
