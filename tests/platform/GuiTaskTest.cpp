// A task that throws on the GUI thread is logged and the queue goes on with the next one: natively
// through the pumped queue, under Wine through the window message queue the program uses.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/GuiThread.h"
#include "tests/platform/RecordedLog.h"

#ifdef _WIN32
#include "platform/win32/WindowGuiQueue.h"
#else
#include "platform/PumpedGuiQueue.h"
#endif

namespace zorvi {
namespace {

#ifdef _WIN32
using ProgramGuiQueue = WindowGuiQueue;
#else
using ProgramGuiQueue = PumpedGuiQueue;
#endif

// Waits on the GUI thread, as the program's handlers do, until `done` or ten seconds have passed.
bool waitOn(GuiThread& gui, const bool& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    gui.workerWait(20);
  }
  return done;
}

TEST(GuiTask, AThrowingTaskIsLoggedAndTheNextTaskStillRuns) {
  struct Case {
    const char* name;
    std::function<void()> failing;
    std::string line;
  };
  const std::vector<Case> cases{
      {"standard exception", [] { throw std::runtime_error("the window is gone"); },
       "gui: a GUI-thread task failed: the window is gone"},
      {"anything else", [] { throw 42; }, "gui: a GUI-thread task failed"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    test::RecordedLog log;
    ProgramGuiQueue gui;
    bool nextRan = false;
    ASSERT_TRUE(gui.post(testCase.failing));
    ASSERT_TRUE(gui.post([&] { nextRan = true; }));
    EXPECT_TRUE(waitOn(gui, nextRan));
    EXPECT_EQ(log.lines, std::vector<std::string>{testCase.line});
  }
}

}  // namespace
}  // namespace zorvi
