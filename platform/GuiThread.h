#pragma once
// The hand-off to the GUI thread, the one way work reaches it: every network event, the hot-key
// screenshot and every deferred task go through it, so that no two handlers ever run at once. A
// handler may still run nested inside another one that waits with workerWait (or in a modal
// loop) while the thread's queue keeps being dispatched. One implementation per OS: WindowGuiQueue
// on Windows, GlibGuiQueue for the Linux agent, PumpedGuiQueue where a test pumps by hand.

#include <functional>

namespace zorvi {

class GuiThread {
 public:
  virtual ~GuiThread() = default;

  // Any thread, never blocks. The task runs later on the GUI thread; tasks run in posting order.
  // False, with nothing queued, when it cannot be queued.
  virtual bool post(std::function<void()> task) = 0;

  // GUI thread. Waits `milliseconds` while the thread's queue keeps being dispatched, so posted
  // tasks (and on Windows the window's messages) run nested inside the wait.
  virtual void workerWait(unsigned milliseconds) = 0;
};

// How every implementation runs a task: an exception it lets out is logged and goes no further,
// so the queue, the message loop and the C callbacks of the OS run on with the next task.
void runGuiTask(const std::function<void()>& task) noexcept;

}  // namespace zorvi
