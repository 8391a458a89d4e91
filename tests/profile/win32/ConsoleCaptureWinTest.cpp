#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/win32/Ownership.h"
#include "profile/ProfileRules.h"
#include "profile/win32/Win32ConsoleHost.h"

namespace zorvi {
namespace {

using namespace std::chrono_literals;

TEST(Win32ConsoleCapture, EchoGivesItsText) { EXPECT_EQ(captureConsoleOutput("echo hello"), "hello\r\n"); }

TEST(Win32ConsoleCapture, StandardErrorIsMergedInWritingOrder) {
  EXPECT_EQ(captureConsoleOutput("echo out& echo err 1>&2& echo out2"), "out\r\nerr \r\nout2\r\n");
}

TEST(Win32ConsoleCapture, CommandThatPrintsNothingGivesEmptyText) { EXPECT_EQ(captureConsoleOutput("rem"), ""); }

TEST(Win32ConsoleCapture, MissingToolGivesTheInterpretersComplaint) {
  EXPECT_NE(captureConsoleOutput("no-such-tool-zorvi -q").find("no-such-tool-zorvi"), std::string::npos);
}

TEST(Win32ConsoleCapture, CommandsRunTogetherAndKeepTheirOrder) {
  Win32ConsoleHost host;
  const std::string commands[] = {"echo one", "echo two 1>&2", "echo three"};
  EXPECT_EQ(captureConsoleOutputs(host, commands), (std::vector<std::string>{"one\r\n", "two \r\n", "three\r\n"}));
}

std::size_t runningProcessesNamed(const wchar_t* exeName) {
  const UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  std::size_t count = 0;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
    count += lstrcmpiW(entry.szExeFile, exeName) == 0 ? 1 : 0;
  }
  return count;
}

TEST(Win32ConsoleCapture, CommandOutlivingTheBoundIsEndedWithWhatItStarted) {
  ASSERT_EQ(runningProcessesNamed(L"ping.exe"), 0u);
  // ping buffers its own output until it ends, so the interpreter says something first.
  const std::string output = captureConsoleOutput("echo started& ping -n 30 127.0.0.1& echo finished", 2500ms);
  EXPECT_EQ(output, "started\r\n");                   // what it wrote before the end is kept
  EXPECT_EQ(runningProcessesNamed(L"ping.exe"), 0u);  // the interpreter's child was ended too
}

TEST(Win32ConsoleCapture, WineWmicUtf16IsDecodedBeforeTheRules) {
  const std::string output = captureConsoleOutput("wmic bios get serialnumber");
  EXPECT_TRUE(wmicPrintsHeading(output, "SerialNumber")) << output;
  EXPECT_EQ(output.find('\0'), std::string::npos);
  EXPECT_EQ(output.find("\xFF\xFE"), std::string::npos);
  EXPECT_FALSE(serialFromWmic(output).empty());
}

// A window of the test's thread that counts the WM_APP messages it handles.
LRESULT CALLBACK countingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_APP) {
    ++*reinterpret_cast<int*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class CountingWindow {
 public:
  CountingWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = countingProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZorviCaptureTestWindow";
    RegisterClassW(&windowClass);  // fails harmlessly when an earlier test registered it
    window_ = CreateWindowW(windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance,
                            nullptr);
    if (window_ != nullptr) {
      SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled_));
    }
  }
  CountingWindow(const CountingWindow&) = delete;
  CountingWindow& operator=(const CountingWindow&) = delete;
  ~CountingWindow() {
    if (window_ != nullptr) {
      DestroyWindow(window_);
    }
  }
  HWND get() const { return window_; }
  int handled() const { return handled_; }

 private:
  HWND window_ = nullptr;
  int handled_ = 0;
};

// Window messages of the capturing thread are handled while the command runs.
TEST(Win32ConsoleCapture, WindowMessagesAreDispatchedWhileWaiting) {
  CountingWindow window;
  ASSERT_NE(window.get(), nullptr);
  PostMessageW(window.get(), WM_APP, 0, 0);
  PostMessageW(window.get(), WM_APP, 0, 0);
  captureConsoleOutput("ping -n 2 127.0.0.1");
  EXPECT_EQ(window.handled(), 2);
}

// The real host, whose children post WM_APP to a window as they are being ended and note how many
// the window had handled when the real end returned.
class PostingWhileEndingHost final : public ConsoleHost {
 public:
  explicit PostingWhileEndingHost(const CountingWindow& window) : window_(window) {}
  std::unique_ptr<ConsoleChild> start(std::string_view command) override {
    return std::make_unique<Child>(real_.start(command), *this);
  }
  void pause() override { real_.pause(); }
  std::chrono::steady_clock::time_point now() override { return real_.now(); }

  std::vector<int> handledWhenEnded;

 private:
  class Child final : public ConsoleChild {
   public:
    Child(std::unique_ptr<ConsoleChild> real, PostingWhileEndingHost& host) : real_(std::move(real)), host_(host) {}
    std::size_t bytesWaiting() override { return real_->bytesWaiting(); }
    std::size_t read(std::span<char> buffer) override { return real_->read(buffer); }
    bool hasEnded() override { return real_->hasEnded(); }
    void end() override {
      const int before = host_.window_.handled();
      PostMessageW(host_.window_.get(), WM_APP, 0, 0);
      real_->end();
      host_.handledWhenEnded.push_back(host_.window_.handled() - before);
    }

   private:
    std::unique_ptr<ConsoleChild> real_;
    PostingWhileEndingHost& host_;
  };

  const CountingWindow& window_;
  Win32ConsoleHost real_;
};

// Ending a tool that overran its bound waits for it to go; on the GUI thread that wait must not
// hold up the window's messages (nor the low-level hooks, which Windows drops when they overrun).
TEST(Win32ConsoleCapture, MessagePostedWhileAnOverrunToolIsEndedIsDispatchedBeforeTheEndReturns) {
  CountingWindow window;
  ASSERT_NE(window.get(), nullptr);
  PostingWhileEndingHost host(window);
  EXPECT_EQ(captureConsoleOutput(host, "echo started& ping -n 30 127.0.0.1", 1000ms), "started\r\n");
  EXPECT_EQ(host.handledWhenEnded, std::vector<int>{1});
  EXPECT_EQ(runningProcessesNamed(L"ping.exe"), 0u);
}

// The window closing stops the start-up build from the GUI thread while the build's own thread
// waits on a tool: the tool and what it started are ended at once, and nothing comes out.
TEST(Win32ConsoleCapture, StopFromAnotherThreadEndsTheRunningToolAndWhatItStarted) {
  ASSERT_EQ(runningProcessesNamed(L"ping.exe"), 0u);
  std::stop_source closing;
  std::optional<std::vector<std::string>> outputs{std::vector<std::string>{}};
  std::atomic<bool> returned = false;
  std::thread build([&] {
    Win32ConsoleHost host;
    const std::string commands[] = {"echo quick", "ping -n 60 127.0.0.1"};
    outputs = captureConsoleOutputsUnlessStopped(host, commands, closing.get_token(), 120s);
    returned = true;
  });
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (runningProcessesNamed(L"ping.exe") == 0 && std::chrono::steady_clock::now() < giveUp) {
    Sleep(20);
  }
  const bool pingRan = runningProcessesNamed(L"ping.exe") > 0;
  closing.request_stop();
  const auto stopped = std::chrono::steady_clock::now();
  while (!returned && std::chrono::steady_clock::now() < stopped + 20s) {
    Sleep(20);
  }
  const bool returnedInTime = returned;
  build.join();  // a capture that ignored the stop still ends, by ping's own end
  EXPECT_TRUE(pingRan);
  EXPECT_TRUE(returnedInTime) << "the stop did not end the capture within 20 s";
  EXPECT_EQ(outputs, std::nullopt);
  EXPECT_EQ(runningProcessesNamed(L"ping.exe"), 0u);
}

}  // namespace
}  // namespace zorvi
