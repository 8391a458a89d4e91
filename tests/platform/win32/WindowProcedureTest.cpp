// The program's one window procedure: every message reaches the object that made the window, and a
// handler that throws is logged once under the window's name while the message gets the default
// handling, instead of the exception crossing into Windows.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/win32/Ownership.h"
#include "platform/win32/WindowProcedure.h"
#include "tests/platform/RecordedLog.h"

namespace zorvi {
namespace {

constexpr UINT THROWING_MESSAGE = WM_APP + 7;
constexpr UINT ANSWERED_MESSAGE = WM_APP + 8;

class TestWindow {
 public:
  static constexpr std::string_view WINDOW_NAME = "test window";

  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back(message);
    if (message == THROWING_MESSAGE) {
      throw std::runtime_error("the handler broke");
    }
    if (message == ANSWERED_MESSAGE) {
      return 42;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  std::vector<UINT> seen;
};

TEST(WindowProcedure, MessagesReachTheOwnerAndAThrowingHandlerIsLoggedNotPropagated) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &ownerWindowProcedure<TestWindow>;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"ZorviWindowProcedureTest";
  ASSERT_NE(RegisterClassExW(&windowClass), 0);
  TestWindow owner;
  test::RecordedLog log;
  UniqueWindow window(CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, &owner));
  ASSERT_TRUE(window);
  EXPECT_EQ(owner.seen.front(), static_cast<UINT>(WM_NCCREATE)) << "the owner hears from the first message on";

  EXPECT_EQ(SendMessageW(window.get(), ANSWERED_MESSAGE, 0, 0), 42);
  EXPECT_EQ(SendMessageW(window.get(), THROWING_MESSAGE, 0, 0), 0) << "the default handling's answer";
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "window: test window: message " + std::to_string(THROWING_MESSAGE) +
                              " failed: the handler broke");

  // An owner that went first unhooks itself: the window then gets the default handling only.
  SetWindowLongPtrW(window.get(), GWLP_USERDATA, 0);
  const std::size_t seen = owner.seen.size();
  EXPECT_EQ(SendMessageW(window.get(), ANSWERED_MESSAGE, 0, 0), 0);
  EXPECT_EQ(owner.seen.size(), seen);
}

}  // namespace
}  // namespace zorvi
