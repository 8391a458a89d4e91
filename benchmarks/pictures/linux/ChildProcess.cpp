#include "benchmarks/pictures/linux/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace zorvi::bench {

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept = arguments;
  std::vector<char*> argv{const_cast<char*>("/proc/self/exe")};
  for (std::string& argument : kept) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);
  if (posix_spawn(&process_, "/proc/self/exe", nullptr, nullptr, argv.data(), environ) != 0) {
    process_ = -1;
  }
}

ChildProcess::~ChildProcess() {
  if (running()) {
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
  }
}

std::optional<int> ChildProcess::ended() {
  if (!running()) {
    return std::nullopt;
  }
  int status = 0;
  if (::waitpid(process_, &status, WNOHANG) != process_) {
    return std::nullopt;
  }
  process_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> ChildProcess::wait(std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (running() && std::chrono::steady_clock::now() < deadline) {
    if (const std::optional<int> code = ended()) {
      return code;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (running()) {
    ::kill(process_, SIGKILL);
    ::waitpid(process_, nullptr, 0);
    process_ = -1;
  }
  return std::nullopt;
}

}  // namespace zorvi::bench
