#include "input/win32/Win32GuiThreadTasks.h"

#include <utility>

#include "input/win32/MessageWaits.h"

namespace zorvi {

bool Win32GuiThreadTasks::post(std::function<void()> task) {
  if (!window_.created()) {
    return false;
  }
  tasks_.push_back(std::move(task));
  if (!window_.postWakeUp()) {
    tasks_.pop_back();
    return false;
  }
  return true;
}

void Win32GuiThreadTasks::workerWait(unsigned milliseconds) { zorvi::workerWait(milliseconds); }

void Win32GuiThreadTasks::runNextTask() {
  if (tasks_.empty()) {
    return;
  }
  // Taken off first: the task may pump messages and so run the next task nested inside it.
  std::function<void()> task = std::move(tasks_.front());
  tasks_.pop_front();
  task();
}

}  // namespace zorvi
