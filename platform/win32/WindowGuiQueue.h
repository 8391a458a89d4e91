#pragma once
// The GUI-thread hand-off on Windows: tasks wait in a queue and a message-only window of the GUI
// thread is woken with a posted message, whose handling runs them. Because the message goes
// through the thread's queue, the message loop and every wait that pumps messages (message boxes,
// dialogs, workerWait) run the tasks, nested inside the handlers that wait. Create and destroy it
// on the GUI thread; post from any thread.

#include <deque>
#include <functional>
#include <mutex>

#include "platform/GuiThread.h"
#include "platform/win32/MessageOnlyWindow.h"

namespace zorvi {

class WindowGuiQueue final : public GuiThread {
 public:
  // Any thread. At most one wake-up message is outstanding, however many tasks wait, so a burst of
  // network events cannot fill the thread's message queue. False only when the window could not
  // be made.
  bool post(std::function<void()> task) override;

  void workerWait(unsigned milliseconds) override;

 private:
  // Runs the queued tasks one at a time, in order; a task that pumps messages runs the later ones
  // inside itself, still in order.
  void runPending();
  void wakeWindowLocked();

  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool wakePosted_ = false;
  MessageOnlyWindow window_{[this] { runPending(); }};  // last: no wake-up outlives the queue
};

}  // namespace zorvi
