/*
 * Runs shell commands as child processes on POSIX. start makes a close-on-exec pipe and spawns
 * /bin/sh -c in a new process group. The child's standard output and error go to the pipe's write
 * end and its input comes from /dev/null. The parent then closes its own write end, so the read
 * end reaches end of file once the command's processes close theirs. PosixConsoleChild polls that
 * read end and reaps the shell with waitpid. A command that cannot be spawned is returned as
 * NeverStartedChild, which reports that it has ended and wrote nothing.
 */
#include "profile/posix/PosixConsoleHost.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

#include "platform/posix/LastError.h"
#include "platform/posix/UniqueFd.h"

// Passed to posix_spawn so the shell inherits this process's environment.
extern char** environ;

namespace zorvi {
namespace {

class PosixConsoleChild final : public ConsoleChild {
 public:
  PosixConsoleChild(pid_t pid, UniqueFd readEnd) : pid_(pid), readEnd_(std::move(readEnd)) {}
  PosixConsoleChild(const PosixConsoleChild&) = delete;
  PosixConsoleChild& operator=(const PosixConsoleChild&) = delete;
  // Ends and reaps a child that was never seen to end, so neither the shell nor its process group
  // outlives the object.
  ~PosixConsoleChild() override {
    if (!reaped_) {
      end();
    }
  }

  std::size_t bytesWaiting() override {
    int waiting = 0;
    // FIONREAD reports how many bytes can be read without blocking. A closed end or a failed ioctl
    // counts as nothing waiting.
    if (!readEnd_ || ::ioctl(readEnd_.get(), FIONREAD, &waiting) != 0 || waiting < 0) {
      return 0;
    }
    return static_cast<std::size_t>(waiting);
  }

  std::size_t read(std::span<char> buffer) override {
    const ssize_t got = ::read(readEnd_.get(), buffer.data(), buffer.size());
    // Blocks until data or end of file arrives. End of file and errors both return 0.
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }

  bool hasEnded() override {
    int status = 0;
    // WNOHANG returns 0 while the shell runs. A pid can be reaped only once, so reaped_ keeps
    // later calls from waiting again. A death by signal leaves exitCode_ empty.
    if (!reaped_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      if (WIFEXITED(status)) {
        exitCode_ = WEXITSTATUS(status);
      }
    }
    return reaped_;
  }

  std::optional<long> exitCode() override { return exitCode_; }

  void end() override {
    if (reaped_) {
      return;
    }
    ::kill(-pid_, SIGKILL);  // the whole process group the command started
    // Waits until the shell is gone and retries when a signal interrupts the wait. No exit code is
    // recorded on this path.
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
  }

 private:
  pid_t pid_;
  UniqueFd readEnd_;
  bool reaped_ = false;
  std::optional<long> exitCode_;
};

// A command that could not start: it has ended and wrote nothing.
class NeverStartedChild final : public ConsoleChild {
 public:
  std::size_t bytesWaiting() override { return 0; }
  std::size_t read(std::span<char>) override { return 0; }
  bool hasEnded() override { return true; }
  void end() override {}
};

// Pairs every posix_spawn init with its destroy, on every return path of start.
class SpawnSettings {
 public:
  SpawnSettings() {
    ::posix_spawn_file_actions_init(&actions_);
    ::posix_spawnattr_init(&attributes_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
  ~SpawnSettings() {
    ::posix_spawnattr_destroy(&attributes_);
    ::posix_spawn_file_actions_destroy(&actions_);
  }
  posix_spawn_file_actions_t* actions() { return &actions_; }
  posix_spawnattr_t* attributes() { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

}  // namespace

std::unique_ptr<ConsoleChild> PosixConsoleHost::start(std::string_view command) {
  int ends[2];
  // Close-on-exec: a command started beside this one must not hold this pipe open.
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    logLastError("pipe2");
    return std::make_unique<NeverStartedChild>();
  }
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);

  // The file actions run in the child in order. The dup2 copies on 1 and 2 do not carry
  // close-on-exec, so the shell keeps them, while the original write descriptor closes at exec.
  SpawnSettings settings;
  ::posix_spawn_file_actions_addopen(settings.actions(), 0, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_adddup2(settings.actions(), writeEnd.get(), 1);
  ::posix_spawn_file_actions_adddup2(settings.actions(), writeEnd.get(), 2);
  ::posix_spawnattr_setflags(settings.attributes(), POSIX_SPAWN_SETPGROUP);
  ::posix_spawnattr_setpgroup(settings.attributes(), 0);

  std::string commandText(command);
  // These are writable arrays because posix_spawn's argv takes non-const char pointers.
  char shell[] = "/bin/sh";
  char option[] = "-c";
  char* arguments[] = {shell, option, commandText.data(), nullptr};
  pid_t pid = 0;
  if (const int error = ::posix_spawn(&pid, shell, settings.actions(), settings.attributes(), arguments, environ);
      error != 0) {
    logFailure("posix_spawn(/bin/sh)", error);
    return std::make_unique<NeverStartedChild>();
  }
  // Without this close, the parent would keep the pipe open and the read end would never reach end
  // of file.
  writeEnd.reset();
  return std::make_unique<PosixConsoleChild>(pid, std::move(readEnd));
}

void PosixConsoleHost::pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

std::chrono::steady_clock::time_point PosixConsoleHost::now() { return std::chrono::steady_clock::now(); }

}  // namespace zorvi
