#pragma once
// The window procedure of every window the program runs from an object of its own: the object is
// CreateWindowExW's last argument, kept in the window's user data from WM_NCCREATE on, and every
// message goes to its handle(window, message, wParam, lParam). Nothing handle() throws crosses
// into Windows: it is logged (under the window's name) and the message gets the default handling.
// An object that goes before its window sets the user data to 0 first.

#include <windows.h>

#include <exception>
#include <string_view>

namespace zorvi {

// "<window>: message <number> failed: <what>" in the log, from the source "window".
void logWindowMessageFailure(std::string_view window, UINT message, std::string_view what);

// `Owner` names its windows for the log with `static constexpr std::string_view WINDOW_NAME`.
template <class Owner>
LRESULT CALLBACK ownerWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    SetWindowLongPtrW(window, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (owner == nullptr) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return owner->handle(window, message, wParam, lParam);
  } catch (const std::exception& error) {
    logWindowMessageFailure(Owner::WINDOW_NAME, message, error.what());
  } catch (...) {
    logWindowMessageFailure(Owner::WINDOW_NAME, message, "an unknown exception");
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace zorvi
