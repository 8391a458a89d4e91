/*
 * Tests that WindowGuiQueue runs posted tasks on the thread that owns its window, inside that
 * thread's ordinary message loop. Two helpers stand in for the program's loops: a GetMessage loop
 * bounded by a thread timer, and a peek-and-dispatch wait bounded by a tick-count deadline. Both
 * recheck their condition between messages and give up after ten seconds, so a task that never
 * arrives shows up as a failed expectation.
 */
#include "platform/win32/WindowGuiQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "session/LanServer.h"
#include "session/NetworkService.h"
#include "tests/session/LanTestPeers.h"
#include "tests/session/LanTestRecorders.h"

namespace zorvi {
namespace {

constexpr UINT LOOP_LIMIT_MS = 10000;

// The queue with its own message-only window, as the program holds it.
class HiddenWindow {
 public:
  WindowGuiQueue& queue() { return queue_; }

 private:
  WindowGuiQueue queue_;
};

// The program's GetMessage loop, with a thread timer so that a lost wake-up fails the test instead
// of hanging it.
bool runMessageLoopUntil(const std::function<bool()>& done) {
  const UINT_PTR limit = SetTimer(nullptr, 0, LOOP_LIMIT_MS, nullptr);
  MSG message;
  // GetMessageW returns 0 on WM_QUIT and -1 on error, and either one ends the loop.
  while (!done() && GetMessageW(&message, nullptr, 0, 0) > 0) {
    // A thread timer has no window, so its message is matched by the timer id in wParam and a null
    // hwnd.
    if (message.message == WM_TIMER && message.hwnd == nullptr && message.wParam == limit) {
      break;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  KillTimer(nullptr, limit);
  // Rechecking here makes a timeout return false, while a condition met by the last dispatched
  // message returns true.
  return done();
}

// A wait that keeps dispatching the thread's messages, as the program's modal waits do.
void pumpMessagesUntil(const std::function<bool()>& done) {
  const ULONGLONG deadline = GetTickCount64() + LOOP_LIMIT_MS;
  while (!done() && GetTickCount64() < deadline) {
    // Sleeps at most 50 ms and wakes early when any input reaches the queue, then drains every
    // queued message before rechecking.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

TEST(WindowGuiQueue, TasksPostedFromAWorkerRunInTheMessageLoopInOrder) {
  constexpr int TASKS = 5000;
  HiddenWindow window;
  std::vector<int> ran;
  int wrongThread = 0;
  const DWORD guiThread = GetCurrentThreadId();
  std::thread worker([&] {
    for (int task = 0; task < TASKS; ++task) {
      // The tasks touch ran and wrongThread only on the GUI thread, so neither needs a lock, and
      // the worker only posts.
      window.queue().post([&, task] {
        ran.push_back(task);
        wrongThread += GetCurrentThreadId() == guiThread ? 0 : 1;
      });
    }
  });
  EXPECT_TRUE(runMessageLoopUntil([&] { return ran.size() == TASKS; }));
  worker.join();
  EXPECT_EQ(wrongThread, 0);
  for (int task = 0; task < static_cast<int>(ran.size()); ++task) {
    ASSERT_EQ(ran[static_cast<std::size_t>(task)], task);
  }
}

TEST(WindowGuiQueue, ATaskThatPumpsMessagesRunsTheLaterTasksInsideItInOrder) {
  HiddenWindow window;
  std::vector<std::string> ran;
  window.queue().post([&] {
    ran.push_back("waiting starts");
    // The nested pump dispatches the two later tasks, so ran holds three entries with second and
    // third before this task resumes.
    pumpMessagesUntil([&] { return ran.size() == 3; });
    ran.push_back("waiting ends");
  });
  window.queue().post([&] { ran.push_back("second"); });
  window.queue().post([&] { ran.push_back("third"); });
  EXPECT_TRUE(runMessageLoopUntil([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<std::string>{"waiting starts", "second", "third", "waiting ends"}));
}

TEST(WindowGuiQueue, ServerEventsArriveThroughTheMessageLoop) {
  HiddenWindow window;
  NetworkService network;
  lantest::RecordingServerEvents events;
  LanServer server(network, window.queue(), events);
  // The peer connects to whatever port server.port() reports after open(0).
  ASSERT_TRUE(server.open(0));
  lantest::TestPeer peer = lantest::TestPeer::connectTo(server.port());
  const PeerAddress id = peer.id();
  peer.write("问候");
  EXPECT_TRUE(runMessageLoopUntil([&] { return events.received[id] == "问候"; }));
  peer.close();
  // The three entries are the entry, the data and the leaving, all delivered through the loop.
  EXPECT_TRUE(runMessageLoopUntil([&] { return events.log.size() == 3; }));
  EXPECT_EQ(events.log, (std::vector<std::string>{"entered " + id.text(), "data " + id.text(), "left " + id.text()}));
}

}  // namespace
}  // namespace zorvi
