#pragma once
// The two low-level hooks of the desktop, feeding one InputCapture. The hooks live on a thread of
// their own that does nothing but answer them: the system waits for every hook call, and a call
// that overruns its timeout (LowLevelHooksTimeout) loses the event, and on Windows 7 and later may
// remove the hook silently. Installed on the GUI thread, they would miss the events that come
// while that thread is busy (saving a screenshot or a workbook, say). Each call copies its event
// into a queue and returns at once; the capture takes the events, in the order they happened, on
// the GUI thread through a message-only window, so it still runs there alone. Create, use and
// destroy the hooks on the GUI thread.

#include <windows.h>

#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "input/InputCapture.h"
#include "platform/win32/MessageOnlyWindow.h"
#include "platform/win32/Ownership.h"

namespace zorvi {

class InputHooks {
 public:
  // Events held for a GUI thread that has stopped taking them; pointer moves beyond are dropped
  // (and counted in the log). Ten seconds of a fast mouse: the replay of older ones would be stale.
  static constexpr std::size_t MAX_WAITING_EVENTS = 10000;
  // Key and button events wait beyond that, up to this hard limit (minutes of typing), so that a
  // GUI thread that is only busy loses none; beyond it they are dropped and counted too.
  static constexpr std::size_t MAX_WAITING_KEY_EVENTS = 4 * MAX_WAITING_EVENTS;

  InputHooks() = default;
  // Removes whatever is still installed.
  ~InputHooks();

  InputHooks(const InputHooks&) = delete;
  InputHooks& operator=(const InputHooks&) = delete;

  // GUI thread. Starts the hook thread, which installs the mouse hook, then the keyboard hook
  // (module of the executable, all threads of the desktop), and returns once both are tried. A hook
  // that cannot be installed is logged and left out: that device is then not seen. One capture per
  // process; installing again first removes the previous hooks. The GUI thread must keep
  // dispatching messages: the capture is fed from them. `capture` must outlive the hooks.
  void installHooks(InputCapture& capture);
  // GUI thread. Removes the keyboard hook, then the mouse hook, ends the hook thread and drops the
  // events not yet taken. Harmless when nothing is installed.
  void removeHooks();

  bool mouseHooked() const { return static_cast<bool>(mouseHook_); }
  bool keyboardHooked() const { return static_cast<bool>(keyboardHook_); }

 private:
  static LRESULT CALLBACK mouseHookProcedure(int code, WPARAM wParam, LPARAM lParam) noexcept;
  static LRESULT CALLBACK keyboardHookProcedure(int code, WPARAM wParam, LPARAM lParam) noexcept;

  void runHookThread(std::promise<void>& installed);
  // Hook thread: queues one event and, unless a wake-up is already on its way, posts one.
  void queueEvent(const HookEvent& event) noexcept;
  // GUI thread: hands the events queued so far to the capture, oldest first.
  void takeEvents();

  InputCapture* capture_ = nullptr;
  MessageOnlyWindow wakeUp_{[this] { takeEvents(); }};
  std::thread hookThread_;
  DWORD hookThreadId_ = 0;
  // Installed and removed by the hook thread.
  UniqueHook mouseHook_;
  UniqueHook keyboardHook_;

  std::mutex mutex_;
  std::deque<HookEvent> waiting_;
  bool wakeUpPosted_ = false;
  std::size_t dropped_ = 0;
};

}  // namespace zorvi
