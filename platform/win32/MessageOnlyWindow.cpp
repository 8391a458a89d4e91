/*
 * Creates a hidden message-only window whose user data holds `this`. postWakeUp posts a private
 * message to it, and windowProcedure reads the pointer back and runs the stored handler through
 * runGuiTask. Every other message gets the default handling.
 */
#include "platform/win32/MessageOnlyWindow.h"

#include <utility>

#include "platform/GuiThread.h"
#include "platform/win32/LastError.h"

namespace zorvi {
namespace {

constexpr UINT WAKE_UP_MESSAGE = WM_APP + 0x51;
constexpr wchar_t WINDOW_CLASS[] = L"ZorviWakeUp";

}  // namespace

MessageOnlyWindow::MessageOnlyWindow(std::function<void()> onWakeUp) : onWakeUp_(std::move(onWakeUp)) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = &MessageOnlyWindow::windowProcedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = WINDOW_CLASS;
  RegisterClassW(&windowClass);  // fails harmlessly when an earlier window registered it
  window_ = ownedOrLogged<UniqueWindow>("CreateWindowW (message-only window)",
                                       CreateWindowW(WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance,
                                                     nullptr));
  if (window_) {
    // The pointer is stored only after creation, so messages the window receives inside
    // CreateWindowW see user data 0, and the procedure skips the handler for them.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
}

bool MessageOnlyWindow::postWakeUp() const {
  // Short-circuits, so nothing is posted when creation failed; PostMessageW's nonzero BOOL becomes
  // true.
  return window_ && PostMessageW(window_.get(), WAKE_UP_MESSAGE, 0, 0);
}

LRESULT CALLBACK MessageOnlyWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                    LPARAM lParam) noexcept {
  if (message == WAKE_UP_MESSAGE) {
    auto* self = reinterpret_cast<MessageOnlyWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
      runGuiTask(self->onWakeUp_);
    }
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace zorvi
