#pragma once
// The console host the agent builds its profile with: the POSIX host, whose pause also runs the
// GUI thread's pending events (network events, redraws), as the Windows host dispatches window
// messages while a tool runs. A profile request is answered on the GUI thread and takes seconds.

#include "profile/posix/PosixConsoleHost.h"

namespace zorvi {

class PumpingConsoleHost final : public ConsoleHost {
 public:
  std::unique_ptr<ConsoleChild> start(std::string_view command) override { return host_.start(command); }
  void pause() override;
  std::chrono::steady_clock::time_point now() override { return host_.now(); }

 private:
  PosixConsoleHost host_;
};

}  // namespace zorvi
