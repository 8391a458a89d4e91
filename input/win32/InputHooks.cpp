#include "input/win32/InputHooks.h"

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <system_error>
#include <utility>

#include "platform/Log.h"
#include "platform/win32/LastError.h"

namespace zorvi {
namespace {

// A hook procedure receives no context pointer of ours, so the hooks it feeds have to be reached
// through a static one. Set before the hook thread starts and cleared after it has ended.
InputHooks* hooked = nullptr;

}  // namespace

InputHooks::~InputHooks() { removeHooks(); }

void InputHooks::installHooks(InputCapture& capture) {
  removeHooks();
  if (!wakeUp_.created()) {
    logEvent("input", "no window to hand the hook events to, input is not seen");
    return;
  }
  capture_ = &capture;
  hooked = this;
  // The hook thread owns the promise: it may still be inside set_value when this thread wakes.
  std::promise<void> installed;
  std::future<void> tried = installed.get_future();
  try {
    hookThread_ = std::thread([this, installed = std::move(installed)]() mutable { runHookThread(installed); });
  } catch (const std::system_error& error) {
    logEvent("input", std::string("no thread for the hooks, input is not seen: ") + error.what());
    hooked = nullptr;
    capture_ = nullptr;
    return;
  }
  tried.wait();
}

void InputHooks::removeHooks() {
  if (hookThread_.joinable()) {
    PostThreadMessageW(hookThreadId_, WM_QUIT, 0, 0);
    hookThread_.join();
  }
  hookThreadId_ = 0;
  hooked = nullptr;
  capture_ = nullptr;
  const std::lock_guard lock(mutex_);
  waiting_.clear();
  dropped_ = 0;
}

void InputHooks::runHookThread(std::promise<void>& installed) {
  // The system waits for every hook call: ahead of normal-priority work, this thread keeps that
  // wait short on a busy machine. It does nothing else.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  MSG message;
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the queue removeHooks posts WM_QUIT to
  hookThreadId_ = GetCurrentThreadId();
  HINSTANCE executable = GetModuleHandleA(nullptr);
  mouseHook_ = ownedOrLogged<UniqueHook>("SetWindowsHookExA(WH_MOUSE_LL)",
                                        SetWindowsHookExA(WH_MOUSE_LL, &InputHooks::mouseHookProcedure, executable, 0));
  keyboardHook_ = ownedOrLogged<UniqueHook>(
      "SetWindowsHookExA(WH_KEYBOARD_LL)",
      SetWindowsHookExA(WH_KEYBOARD_LL, &InputHooks::keyboardHookProcedure, executable, 0));
  installed.set_value();

  // The system calls the hooks from inside this loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    DispatchMessageW(&message);
  }
  keyboardHook_.reset();
  mouseHook_.reset();
}

// Each trampoline knows which structure its lParam points to, so a mouse structure is never read
// as a keyboard one. The event is always passed on.
LRESULT CALLBACK InputHooks::mouseHookProcedure(int code, WPARAM wParam, LPARAM lParam) noexcept {
  if (hooked != nullptr) {
    const auto* mouse = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    hooked->queueEvent(HookEvent{static_cast<std::uint32_t>(wParam), 0, ScreenPoint{mouse->pt.x, mouse->pt.y},
                                 (mouse->flags & LLMHF_INJECTED) != 0});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK InputHooks::keyboardHookProcedure(int code, WPARAM wParam, LPARAM lParam) noexcept {
  if (hooked != nullptr) {
    const auto* keyboard = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    hooked->queueEvent(
        HookEvent{static_cast<std::uint32_t>(wParam), keyboard->vkCode, std::nullopt, (keyboard->flags & LLKHF_INJECTED) != 0});
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

void InputHooks::queueEvent(const HookEvent& event) noexcept {
  bool wakeUp = false;
  {
    const std::lock_guard lock(mutex_);
    // Beyond the bound only pointer moves are dropped (the next one brings the newer position);
    // keys and buttons wait up to the hard limit, so that none is lost to a busy GUI thread.
    const bool pointerMove = event.messageId == WM_MOUSEMOVE;
    if (waiting_.size() >= (pointerMove ? MAX_WAITING_EVENTS : MAX_WAITING_KEY_EVENTS)) {
      ++dropped_;
      return;
    }
    try {
      waiting_.push_back(event);
    } catch (const std::bad_alloc&) {
      ++dropped_;
      return;
    }
    wakeUp = !std::exchange(wakeUpPosted_, true);
  }
  if (wakeUp && !wakeUp_.postWakeUp()) {
    // The GUI thread's queue is full: the next event tries again.
    const std::lock_guard lock(mutex_);
    wakeUpPosted_ = false;
  }
}

void InputHooks::takeEvents() {
  std::deque<HookEvent> events;
  std::size_t dropped = 0;
  {
    const std::lock_guard lock(mutex_);
    events.swap(waiting_);
    wakeUpPosted_ = false;
    dropped = std::exchange(dropped_, 0);
  }
  if (dropped > 0) {
    logEvent("input", std::to_string(dropped) + " hook events dropped: the GUI thread had " +
                          std::to_string(MAX_WAITING_EVENTS) + " waiting");
  }
  // Events that arrive meanwhile wait for the next wake-up, so other messages get their turn.
  for (const HookEvent& event : events) {
    if (capture_ == nullptr) {
      return;  // removed meanwhile
    }
    // Nothing thrown may end the message loop: the event is recorded and the next one taken.
    try {
      capture_->onHookEvent(event);
    } catch (const std::exception& error) {
      logEvent("input", std::string("a hook event was dropped: ") + error.what());
    } catch (...) {
      logEvent("input", "a hook event was dropped: an unknown exception");
    }
  }
}

}  // namespace zorvi
