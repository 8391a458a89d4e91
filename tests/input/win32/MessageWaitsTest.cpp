#include "platform/win32/MessageWaits.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zorvi {
namespace {

constexpr UINT RECORD_MESSAGE = WM_APP + 1;
constexpr UINT QUIT_DURING_WAIT = WM_APP + 2;
constexpr UINT WAIT_AGAIN = WM_APP + 3;
constexpr UINT WAIT_AGAIN_AND_RECORD_ITS_LENGTH = WM_APP + 4;
constexpr wchar_t WINDOW_CLASS[] = L"ZorviWaitTestWindow";

// A hidden window that records the messages dispatched to it, on the test's own thread.
class RecordingWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &RecordingWindow::procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = WINDOW_CLASS;
    RegisterClassW(&windowClass);
    window_ = CreateWindowW(windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                            windowClass.hInstance, nullptr);
    ASSERT_NE(window_, nullptr);
    recorded().clear();
  }
  void TearDown() override {
    DestroyWindow(window_);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  static std::vector<WPARAM>& recorded() {
    static std::vector<WPARAM> messages;
    return messages;
  }

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == RECORD_MESSAGE) {
      recorded().push_back(wParam);
      return 0;
    }
    if (message == WAIT_AGAIN) {
      workerWait(static_cast<unsigned>(wParam));
      recorded().push_back(0);
      return 0;
    }
    if (message == WAIT_AGAIN_AND_RECORD_ITS_LENGTH) {
      const ULONGLONG start = GetTickCount64();
      workerWait(static_cast<unsigned>(wParam));
      recorded().push_back(static_cast<WPARAM>(GetTickCount64() - start));
      return 0;
    }
    if (message == QUIT_DURING_WAIT) {
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // Runs `body` with a recording window on a thread of its own: a wait that its deadline ended
  // may still get its wake message later, and that message then goes to a thread that is gone
  // instead of into the queue of a later test.
  template <typename Body>
  static void onOwnThread(Body body) {
    std::thread([&body] {
      HWND window = CreateWindowW(WINDOW_CLASS, L"", 0, 0, 0, 0, 0, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
      ASSERT_NE(window, nullptr);
      body(window);
      DestroyWindow(window);
    }).join();
  }

  HWND window_ = nullptr;
};

// Registers a message name no one has registered before and returns its number.
UINT registerFreshName() {
  static unsigned probe = 0;
  const std::wstring name = L"ZorviWaitTestProbe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(++probe);
  return RegisterWindowMessageW(name.c_str());
}

TEST_F(RecordingWindow, TimerWaitDispatchesWhatArrivesAndReturnsTrue) {
  PostMessageW(window_, RECORD_MESSAGE, 1, 0);
  PostMessageW(window_, RECORD_MESSAGE, 2, 0);
  EXPECT_TRUE(timerWait(20));
  EXPECT_EQ(recorded(), (std::vector<WPARAM>{1, 2}));
}

TEST_F(RecordingWindow, WorkerWaitLastsItsTimeWhileMessagesAreHandled) {
  PostMessageW(window_, RECORD_MESSAGE, 7, 0);
  const ULONGLONG start = GetTickCount64();
  workerWait(300);
  EXPECT_GE(GetTickCount64() - start, 250u);  // the waker ends it, not the first message
  EXPECT_EQ(recorded(), std::vector<WPARAM>{7});
}

TEST_F(RecordingWindow, WorkerWaitEndsOnQuitAndLeavesItQueued) {
  PostMessageW(window_, QUIT_DURING_WAIT, 0, 0);
  const ULONGLONG start = GetTickCount64();
  workerWait(5000);
  EXPECT_LT(GetTickCount64() - start, 4000u);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
}

TEST_F(RecordingWindow, AWaitNestedInsideAnotherLetsBothEnd) {
  // A handler that waits again inside a wait (an F9 press during the F9 wait) outlasts the outer
  // wait and takes its wake message off the queue; the outer wait must still end.
  PostMessageW(window_, WAIT_AGAIN, 400, 0);
  const ULONGLONG start = GetTickCount64();
  workerWait(100);
  EXPECT_EQ(recorded(), std::vector<WPARAM>{0});
  EXPECT_LT(GetTickCount64() - start, 3000u);
}

TEST_F(RecordingWindow, ManyWaitsNestedOrNotRegisterNoFurtherMessageNames) {
  // Registered names are never released and one table holds those of every program in the
  // session, so waiting (the F9 wait runs in slices) must not register a name each time. Wine gives
  // each new name the next free number, so the distance between two fresh probes counts the names
  // registered between them; that it numbers them so here is checked first.
  constexpr int ROUNDS = 100;
  onOwnThread([](HWND window) {
    workerWait(0);  // the first wait may register the one name all waits share
    const UINT calibrationFirst = registerFreshName();
    const UINT calibrationSecond = registerFreshName();
    ASSERT_NE(calibrationFirst, 0u);
    ASSERT_EQ(calibrationSecond - calibrationFirst, 1u) << "names are not numbered in turn here";

    const UINT before = registerFreshName();
    for (int round = 0; round < ROUNDS; ++round) {
      PostMessageW(window, WAIT_AGAIN, 1, 0);  // a wait nested inside each of the outer ones
      workerWait(2);
    }
    dispatchWaitingMessages();  // a nested wait an outer one ended before reaching runs here
    const UINT after = registerFreshName();
    EXPECT_EQ(after - before, 1u) << "waits registered " << (after - before - 1) << " names";
  });
  EXPECT_EQ(recorded(), std::vector<WPARAM>(ROUNDS, 0));
}

struct NestedWaitCase {
  const char* name;
  unsigned outerMilliseconds;
  unsigned innerMilliseconds;
  friend void PrintTo(const NestedWaitCase& c, std::ostream* os) { *os << c.name; }
};

class NestedWaits : public RecordingWindow, public ::testing::WithParamInterface<NestedWaitCase> {};

// Each wait ends on its own wake message, never on the other's: the inner one lasts its own time,
// then the outer one goes on to the end of its own. Only lower bounds are checked, less a margin
// for the coarse tick count.
TEST_P(NestedWaits, EachEndsAtItsOwnTimeInnerFirst) {
  constexpr ULONGLONG TICK_MARGIN = 50;
  const NestedWaitCase& c = GetParam();
  ULONGLONG outerLength = 0;
  onOwnThread([&](HWND window) {
    PostMessageW(window, WAIT_AGAIN_AND_RECORD_ITS_LENGTH, c.innerMilliseconds, 0);
    const ULONGLONG start = GetTickCount64();
    workerWait(c.outerMilliseconds);
    outerLength = GetTickCount64() - start;
  });
  ASSERT_EQ(recorded().size(), 1u) << "the outer wait ended before the inner one ran";
  EXPECT_GE(recorded()[0] + TICK_MARGIN, c.innerMilliseconds) << "inner wait ended early";
  EXPECT_GE(outerLength + TICK_MARGIN, c.outerMilliseconds) << "outer wait ended early";
}

INSTANTIATE_TEST_SUITE_P(Cases, NestedWaits,
                         ::testing::Values(NestedWaitCase{"inner_outlasts_outer", 100, 400},
                                           NestedWaitCase{"outer_outlasts_inner", 400, 100}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace zorvi
