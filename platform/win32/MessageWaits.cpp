#include "platform/win32/MessageWaits.h"

#include <windows.h>

#include <atomic>
#include <system_error>
#include <thread>

#include "platform/win32/LastError.h"
#include "platform/win32/Ownership.h"

namespace zorvi {
namespace {

// The wake mask of the waits: keys, mouse, posted and sent messages, timers, paint and hot keys.
constexpr DWORD WAKE_MASK = 0xFF;
constexpr char WORKER_WAIT_MESSAGE_NAME[] = "ZorviSync工作等待";

// Used when no timer or waker thread can be had: wait with a deadline instead, still dispatching.
void dispatchUntil(ULONGLONG deadline, bool stopOnCloseOrQuit) {
  for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64()) {
    MSG message;
    if (stopOnCloseOrQuit && PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) &&
        (message.message == WM_CLOSE || message.message == WM_QUIT)) {
      return;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), WAKE_MASK);
    dispatchWaitingMessages();
  }
}

// One registered message serves every wait, told apart by the wait's sequence number in wParam:
// registered names are never released and the session's table of them is shared by every program,
// so a name per wait would fill it. Registered on first use; a failure is tried again next time.
UINT workerWaitMessage() {
  static std::atomic<UINT> registered{0};
  UINT message = registered.load();
  if (message == 0) {
    message = RegisterWindowMessageA(WORKER_WAIT_MESSAGE_NAME);
    registered.store(message);
  }
  return message;
}

}  // namespace

void dispatchWaitingMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE) && message.message != WM_QUIT) {
    if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      break;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

bool timerWait(unsigned milliseconds) {
  const UniqueHandle timer =
      ownedOrLogged<UniqueHandle>("CreateWaitableTimerA", CreateWaitableTimerA(nullptr, FALSE, nullptr));
  if (!timer) {
    dispatchUntil(GetTickCount64() + milliseconds, false);
    return true;
  }
  LARGE_INTEGER dueTime;
  dueTime.QuadPart = -10000LL * static_cast<LONGLONG>(milliseconds);
  if (!SetWaitableTimer(timer.get(), &dueTime, 0, nullptr, nullptr, FALSE)) {
    logLastError("SetWaitableTimer");
    dispatchUntil(GetTickCount64() + milliseconds, false);
    return true;
  }
  const HANDLE waited = timer.get();
  while (MsgWaitForMultipleObjects(1, &waited, FALSE, INFINITE, WAKE_MASK) != WAIT_OBJECT_0) {
    dispatchWaitingMessages();
  }
  return true;
}

void workerWait(unsigned milliseconds) {
  static unsigned sequence = 0;  // counted on the GUI thread only
  const unsigned waitSequence = ++sequence;
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  const UINT wakeMessage = workerWaitMessage();
  if (wakeMessage == 0) {
    dispatchUntil(deadline, true);
    return;
  }
  const DWORD waitingThread = GetCurrentThreadId();
  try {
    std::thread([milliseconds, waitingThread, wakeMessage, waitSequence] {
      Sleep(milliseconds);
      PostThreadMessageA(waitingThread, wakeMessage, waitSequence, 0);
    }).detach();
  } catch (const std::system_error&) {
    dispatchUntil(deadline, true);
    return;
  }

  const auto isOwnWake = [&](const MSG& message) {
    return message.message == wakeMessage && message.wParam == waitSequence;
  };
  for (;;) {
    MSG message;
    const bool queued = PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    if (queued && (isOwnWake(message) || message.message == WM_CLOSE || message.message == WM_QUIT)) {
      return;
    }
    // A wait nested inside this one (a handler that waits again) may have taken this wait's wake
    // message off the queue; the deadline still ends it.
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) {
      return;
    }
    if (!queued) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), WAKE_MASK);
      continue;
    }
    if (GetMessageA(&message, nullptr, 0, 0) == -1) {
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
    if (message.message == WM_CLOSE || message.message == WM_QUIT) {
      PostThreadMessageA(waitingThread, message.message, 0, 0);
      return;
    }
    if (isOwnWake(message)) {
      return;
    }
  }
}

}  // namespace zorvi
