/*
 * Checks PumpedGuiQueue: tasks posted from several threads run only on the thread that pumps, each
 * poster's tasks in the order it posted them. Pumping from inside a task runs what is already
 * queued before anything posted later, and runUntil wakes when a post arrives and returns false
 * once its timeout passes.
 */
#include "platform/PumpedGuiQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace zorvi {
namespace {

TEST(PumpedGuiQueue, TasksFromManyThreadsRunOnThePumpingThreadInPostingOrder) {
  constexpr int THREADS = 4;
  constexpr int TASKS = 2000;
  PumpedGuiQueue gui;
  std::vector<std::vector<int>> ranPerThread(THREADS);
  // A plain int is enough because only the tasks touch it, and every task is meant to run on the
  // pumping thread.
  int wrongThread = 0;
  const std::thread::id pumping = std::this_thread::get_id();
  std::vector<std::thread> posters;
  for (int poster = 0; poster < THREADS; ++poster) {
    posters.emplace_back([&, poster] {
      for (int task = 0; task < TASKS; ++task) {
        gui.post([&, poster, task] {
          ranPerThread[poster].push_back(task);
          wrongThread += std::this_thread::get_id() == pumping ? 0 : 1;
        });
      }
    });
  }
  const auto allRan = [&] {
    std::size_t ran = 0;
    for (const auto& tasks : ranPerThread) {
      ran += tasks.size();
    }
    // All 4 × 2000 = 8000 tasks have run.
    return ran == THREADS * TASKS;
  };
  // The main thread pumps while the posters may still be posting; the posters are joined only once
  // every task has run.
  EXPECT_TRUE(gui.runUntil(allRan, std::chrono::seconds(10)));
  for (std::thread& poster : posters) {
    poster.join();
  }
  EXPECT_EQ(wrongThread, 0);
  for (const auto& tasks : ranPerThread) {
    ASSERT_EQ(tasks.size(), std::size_t{TASKS});
    for (int task = 0; task < TASKS; ++task) {
      // Only each poster's own order is checked; how the four posters' tasks interleave is left
      // open.
      ASSERT_EQ(tasks[static_cast<std::size_t>(task)], task);
    }
  }
}

TEST(PumpedGuiQueue, ATaskThatPumpsRunsTheLaterTasksInsideItInOrder) {
  PumpedGuiQueue gui;
  std::vector<std::string> ran;
  gui.post([&] {
    ran.push_back("waiting starts");
    gui.post([&] { ran.push_back("posted while waiting"); });
    // This inner pump runs "second" and "third", already queued, before the task posted just
    // above, and only then does the outer task go on.
    gui.runPending();
    ran.push_back("waiting ends");
  });
  gui.post([&] { ran.push_back("second"); });
  gui.post([&] { ran.push_back("third"); });
  gui.runPending();
  EXPECT_EQ(ran, (std::vector<std::string>{"waiting starts", "second", "third", "posted while waiting", "waiting ends"}));
}

TEST(PumpedGuiQueue, RunUntilWakesForAPostAndGivesUpAtItsTimeout) {
  PumpedGuiQueue gui;
  bool done = false;
  std::thread poster([&] { gui.post([&] { done = true; }); });
  EXPECT_TRUE(gui.runUntil([&] { return done; }, std::chrono::seconds(10)));
  poster.join();
  // With a condition that never holds, runUntil returns false after about 20 ms.
  EXPECT_FALSE(gui.runUntil([] { return false; }, std::chrono::milliseconds(20)));
}

}  // namespace
}  // namespace zorvi
