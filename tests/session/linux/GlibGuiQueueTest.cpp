// The agent's GUI-thread hand-off on a real GLib main context: order, the thread tasks run on,
// nesting, and nothing after the queue is gone.

#include "platform/linux/GlibGuiQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zorvi {
namespace {

class GlibGuiQueueTest : public testing::Test {
 protected:
  GlibGuiQueueTest() : context(g_main_context_new()) {}
  ~GlibGuiQueueTest() override { g_main_context_unref(context); }

  // Iterates the context (as the GUI thread) until `done` holds; bounded.
  bool iterateUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      g_main_context_iteration(context, FALSE);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
  }

  GMainContext* context;
};

TEST_F(GlibGuiQueueTest, TasksFromSeveralThreadsRunOnTheGuiThreadEachInPostingOrder) {
  GlibGuiQueue queue(context);
  constexpr int THREADS = 4;
  constexpr int TASKS = 500;
  std::vector<std::vector<int>> seen(THREADS);
  std::vector<std::thread::id> ranOn;
  {
    std::vector<std::jthread> posters;
    for (int thread = 0; thread < THREADS; ++thread) {
      posters.emplace_back([&, thread] {
        for (int task = 0; task < TASKS; ++task) {
          queue.post([&, thread, task] {
            seen[thread].push_back(task);
            ranOn.push_back(std::this_thread::get_id());
          });
        }
      });
    }
  }
  ASSERT_TRUE(iterateUntil([&] { return ranOn.size() == THREADS * TASKS; }));
  for (const std::vector<int>& tasks : seen) {
    ASSERT_EQ(tasks.size(), TASKS);
    for (int task = 0; task < TASKS; ++task) {
      ASSERT_EQ(tasks[task], task);
    }
  }
  for (const std::thread::id& thread : ranOn) {
    ASSERT_EQ(thread, std::this_thread::get_id());
  }
}

TEST_F(GlibGuiQueueTest, ATaskThatWaitsIteratingTheContextLetsTheLaterTasksRunNested) {
  GlibGuiQueue queue(context);
  std::vector<std::string> order;
  queue.post([&] {
    order.push_back("waiting starts");
    iterateUntil([&] { return order.size() == 3; });
    order.push_back("waiting ends");
  });
  queue.post([&] { order.push_back("second"); });
  queue.post([&] { order.push_back("third"); });
  ASSERT_TRUE(iterateUntil([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<std::string>{"waiting starts", "second", "third", "waiting ends"}));
}

TEST_F(GlibGuiQueueTest, TasksLeftWhenTheQueueGoesNeverRunAndAThrowingTaskStopsNothing) {
  int ran = 0;
  {
    GlibGuiQueue queue(context);
    queue.post([&] { throw std::runtime_error("a fault in one handler"); });
    queue.post([&] { ++ran; });
    ASSERT_TRUE(iterateUntil([&] { return ran == 1; }));
    queue.post([&] { ++ran; });
  }
  for (int i = 0; i < 20; ++i) {
    g_main_context_iteration(context, FALSE);
  }
  EXPECT_EQ(ran, 1);
  EXPECT_FALSE(g_main_context_pending(context));
}

}  // namespace
}  // namespace zorvi
