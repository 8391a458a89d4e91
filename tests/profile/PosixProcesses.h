#pragma once
// Watching real processes from native tests: whether one has ended, and the id of one that a
// tool under test started, written by the tool itself to a file (its output may be dropped).

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace zorvi::test {

inline bool processHasEnded(const std::string& pid) {
  std::ifstream status("/proc/" + pid + "/stat");
  std::string pidField, name, state;
  // Ended, or a zombie left for a parent that has not reaped it yet.
  return !(status >> pidField >> name >> state) || state == "Z";
}

// SIGKILL is delivered when the killed process next runs, which on a loaded machine may be a
// moment after kill() returns; a process that survives five seconds was never signalled.
inline bool processIsGone(const std::string& pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!processHasEnded(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A file of this test process's own, removed when the object goes, into which a shell command
// writes the id of a process it starts.
class PidFile {
 public:
  explicit PidFile(const std::string& purpose)
      : path_(std::filesystem::temp_directory_path() /
              ("zorvi-" + purpose + "-" + std::to_string(::getpid()) + ".pid")) {
    std::filesystem::remove(path_);
  }
  PidFile(const PidFile&) = delete;
  PidFile& operator=(const PidFile&) = delete;
  ~PidFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  // A command that starts a 30-second sleeper, notes its id here and waits for it.
  std::string sleeperCommand() const { return "sleep 30 & echo $! > " + path_.string() + "; wait"; }

  // The id once written, or empty text when nothing was written within ten seconds.
  std::string await() const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string pid;
    while (pid.empty() && std::chrono::steady_clock::now() < deadline) {
      std::ifstream written(path_);
      std::getline(written, pid);
      if (pid.empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    return pid;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace zorvi::test
