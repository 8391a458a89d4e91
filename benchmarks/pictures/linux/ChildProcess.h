#pragma once
// A helper process of a benchmark: this same program started again with other arguments (the
// machine, or the machines, of a measurement), so that each side's CPU is its own process's. Its
// output goes where the benchmark's goes. Ended (SIGKILL) if it is still running when the owner goes.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace zorvi::bench {

class ChildProcess {
 public:
  // Starts /proc/self/exe with `arguments`; running() tells whether it started.
  explicit ChildProcess(const std::vector<std::string>& arguments);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool running() const { return process_ > 0; }
  // Its exit code once it has ended, without waiting; nothing while it runs.
  std::optional<int> ended();
  // Waits up to `bound` for its end; its exit code, or nothing (then it is ended with SIGKILL).
  std::optional<int> wait(std::chrono::seconds bound);

 private:
  pid_t process_ = -1;
};

}  // namespace zorvi::bench
