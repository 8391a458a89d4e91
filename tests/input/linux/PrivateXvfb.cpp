#include "tests/input/linux/PrivateXvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace zorvi::test {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto START_LIMIT = std::chrono::seconds(10);
constexpr auto STOP_LIMIT = std::chrono::seconds(5);
// The descriptor Xvfb writes its display number to.
constexpr int ANNOUNCEMENT_FD = 3;

}  // namespace

PrivateXvfb::PrivateXvfb(XvfbScreen screen, const std::vector<std::string>& extraArguments) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    failure_ = std::string("pipe2: ") + std::strerror(errno);
    return;
  }
  // Kept away from the announcement descriptor, which dup2 would otherwise leave close-on-exec.
  const int writeEnd = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
  ::close(ends[1]);

  std::vector<std::string> arguments = {"Xvfb", "-displayfd", std::to_string(ANNOUNCEMENT_FD), "-nolisten", "tcp",
                                        "-screen", "0",
                                        std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" +
                                            std::to_string(screen.depth)};
  arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) {
    argv.push_back(argument.data());
  }
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, ANNOUNCEMENT_FD);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const int spawned = posix_spawnp(&process_, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(writeEnd);
  if (spawned != 0) {
    process_ = -1;
    failure_ = std::string("Xvfb could not be started: ") + std::strerror(spawned);
    ::close(ends[0]);
    return;
  }
  waitForDisplayNumber(ends[0]);
  ::close(ends[0]);
  if (displayName_.empty()) {
    stop();
  }
}

PrivateXvfb::~PrivateXvfb() { stop(); }

void PrivateXvfb::waitForDisplayNumber(int announcement) {
  const Clock::time_point deadline = Clock::now() + START_LIMIT;
  std::string number;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      failure_ = "Xvfb announced no display within ten seconds";
      return;
    }
    pollfd waiting{announcement, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      continue;  // the deadline check above ends the wait
    }
    char piece[16];
    const ssize_t got = ::read(announcement, piece, sizeof piece);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      failure_ = "Xvfb ended before announcing a display";
      return;
    }
    number.append(piece, static_cast<std::size_t>(got));
    const std::size_t end = number.find('\n');
    if (end != std::string::npos) {
      displayName_ = ":" + number.substr(0, end);
      return;
    }
  }
}

void PrivateXvfb::stop() {
  if (process_ <= 0) {
    return;
  }
  ::kill(process_, SIGTERM);
  const Clock::time_point deadline = Clock::now() + STOP_LIMIT;
  while (::waitpid(process_, nullptr, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(process_, SIGKILL);
      ::waitpid(process_, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  process_ = -1;
}

}  // namespace zorvi::test
