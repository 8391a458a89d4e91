#pragma once
// A message-only window that runs one handler for each wake-up posted to it: how work is handed to
// the thread that created it, to run from its message loop (the main loop, every message-pumping
// wait and modal loops such as message boxes all dispatch it). Create and destroy it on that
// thread; post from any thread.

#include <windows.h>

#include <functional>

#include "platform/win32/Ownership.h"

namespace zorvi {

class MessageOnlyWindow {
 public:
  // A window that cannot be created is logged; created() then says so.
  explicit MessageOnlyWindow(std::function<void()> onWakeUp);

  MessageOnlyWindow(const MessageOnlyWindow&) = delete;
  MessageOnlyWindow& operator=(const MessageOnlyWindow&) = delete;

  bool created() const { return static_cast<bool>(window_); }
  // Any thread. False when the window could not be created or the thread's queue is full.
  bool postWakeUp() const;

 private:
  // The wake-up handler runs through runGuiTask: nothing it throws crosses into the system.
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

  std::function<void()> onWakeUp_;
  UniqueWindow window_;
};

}  // namespace zorvi
