/*
 * Runs an Xvfb child for a test and learns its display from a pipe. The constructor spawns Xvfb
 * with -displayfd naming the pipe's write end, then readDisplayNumber reads characters from the
 * read end until a newline, end of file or the ten-second bound; only a non-empty number sets
 * displayName_. The destructor ends the child only when spawning succeeded, going from SIGTERM to
 * SIGKILL.
 */
#include "tests/console/linux/PrivateXvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace zorvi::test {
namespace {

constexpr auto START_BOUND = std::chrono::seconds(10);
constexpr auto END_BOUND = std::chrono::seconds(5);

// The display number Xvfb writes on `fd` once it listens, up to its newline; empty when the
// server ends first or the bound passes.
std::string readDisplayNumber(int fd) {
  // One deadline for the whole line: each poll waits only for what is left of it, so a slow
  // trickle of digits cannot stretch the wait.
  const auto deadline = std::chrono::steady_clock::now() + START_BOUND;
  std::string number;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
      return {};
    }
    char c = 0;
    // End of file, when Xvfb exits and the last write end closes, gives an empty result.
    if (::read(fd, &c, 1) != 1) {
      return {};
    }
    if (c == '\n') {
      return number;
    }
    number.push_back(c);
  }
}

}  // namespace

PrivateXvfb::PrivateXvfb(int width, int height, int depth) {
  int ends[2];
  // Both ends start close-on-exec so neither leaks into other children; only the write end is then
  // opened up for Xvfb.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    return;
  }
  // The write end is Xvfb's to keep; the read end stays here.
  ::fcntl(ends[1], F_SETFD, 0);
  const std::string fd = std::to_string(ends[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
  const char* arguments[] = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen.c_str(), nullptr};

  // Xvfb's standard input, output and error all go to /dev/null, so nothing it prints reaches the
  // test's output.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // posix_spawnp looks Xvfb up on the PATH in effect at this moment.
  const int spawned = ::posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    // -1 tells the destructor there is no child to end.
    pid_ = -1;
    ::close(ends[0]);
    return;
  }
  const std::string number = readDisplayNumber(ends[0]);
  ::close(ends[0]);
  if (!number.empty()) {
    displayName_ = ":" + number;
  }
}

PrivateXvfb::~PrivateXvfb() {
  if (pid_ <= 0) {
    return;
  }
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + END_BOUND;
  // waitpid with WNOHANG gives 0 while the child still runs; it is polled every 10 ms, and a
  // reaped child or a waitpid error ends the loop.
  while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace zorvi::test
