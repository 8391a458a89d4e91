#pragma once
// The GUI thread's services for the capture: tasks queued to run after the current hook event, and
// the message-pumping workerWait. Each task is one wake-up of a message-only window, so the main
// loop, every message-pumping wait and modal loops (message boxes, dialogs) all run them.
// Create, use and destroy it on the GUI thread.

#include <deque>
#include <functional>

#include "input/CapturePorts.h"
#include "input/win32/MessageOnlyWindow.h"

namespace zorvi {

class Win32GuiThreadTasks final : public GuiThreadTasks {
 public:
  // False when the window could not be created or the message cannot be posted.
  bool post(std::function<void()> task) override;
  void workerWait(unsigned milliseconds) override;

 private:
  void runNextTask();

  std::deque<std::function<void()>> tasks_;
  MessageOnlyWindow window_{[this] { runNextTask(); }};
};

}  // namespace zorvi
