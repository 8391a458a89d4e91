#include "platform/win32/WindowGuiQueue.h"

#include <utility>

#include "platform/win32/MessageWaits.h"

namespace zorvi {

bool WindowGuiQueue::post(std::function<void()> task) {
  if (!window_.created()) {
    return false;
  }
  const std::lock_guard lock(mutex_);
  tasks_.push_back(std::move(task));
  wakeWindowLocked();
  return true;
}

void WindowGuiQueue::workerWait(unsigned milliseconds) { zorvi::workerWait(milliseconds); }

void WindowGuiQueue::runPending() {
  std::unique_lock lock(mutex_);
  wakePosted_ = false;  // this call consumes the wake-up message that brought it here
  while (!tasks_.empty()) {
    std::function<void()> task = std::move(tasks_.front());
    tasks_.pop_front();
    if (!tasks_.empty()) {
      // If the task waits while pumping messages, this wake-up lets the wait run the rest.
      wakeWindowLocked();
    }
    lock.unlock();
    runGuiTask(task);
    lock.lock();
  }
}

void WindowGuiQueue::wakeWindowLocked() {
  if (wakePosted_) {
    return;
  }
  // Fails only when the thread's message queue is full (10000 messages); the tasks then stay
  // queued and the next post tries again.
  wakePosted_ = window_.postWakeUp();
}

}  // namespace zorvi
