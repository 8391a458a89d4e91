#include "platform/win32/TaskModalPrompt.h"

#include <windows.h>

#include <string>

#include "platform/win32/WideText.h"

namespace zorvi {

unsigned messageBoxStyle(MessageIcon icon) {
  unsigned style = MB_OK | MB_TASKMODAL;
  switch (icon) {
    case MessageIcon::None:
      break;
    case MessageIcon::Information:
      style |= MB_ICONINFORMATION;
      break;
    case MessageIcon::Warning:
      style |= MB_ICONWARNING;
      break;
    case MessageIcon::Error:
      style |= MB_ICONERROR;
      break;
  }
  return style;
}

void showMessageBox(std::string_view text, std::string_view title, MessageIcon icon, std::stop_token stop) {
  // A quit message ends the box's own message loop (the box leaves it queued for the thread), so a
  // stop posts one to this thread. The thread's queue must exist before the stop can post to it.
  if (stop.stop_possible()) {
    MSG none;
    PeekMessageW(&none, nullptr, 0, 0, PM_NOREMOVE);
  }
  const DWORD thread = GetCurrentThreadId();
  const std::stop_callback closeBox(stop, [thread] { PostThreadMessageW(thread, WM_QUIT, 0, 0); });
  if (stop.stop_requested()) {
    return;
  }
  const std::wstring wideText = wideFromGbk(text);
  const std::wstring wideTitle = wideFromGbk(messageTitle(title));
  MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), messageBoxStyle(icon));
}

}  // namespace zorvi
