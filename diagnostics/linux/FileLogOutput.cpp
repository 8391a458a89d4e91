#include "diagnostics/linux/FileLogOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace zorvi {
namespace {

constexpr char LOG_NAME[] = "zorvi-agent.log";
constexpr char PREVIOUS_LOG_NAME[] = "zorvi-agent.1.log";
constexpr char STATE_FOLDER[] = "zorvi-sync";

UniqueFd openForAppending(const std::string& path) {
  return UniqueFd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
}

// mkdir -p: the state folder's parents (~/.local/state) may not exist on a fresh account.
void makeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0755);
  }
  ::mkdir(folder.c_str(), 0755);
}

}  // namespace

std::string FileLogOutput::standardFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') {
    return std::string(state) + "/" + STATE_FOLDER;
  }
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.local/state/" + STATE_FOLDER;
  }
  return {};
}

std::unique_ptr<FileLogOutput> FileLogOutput::openIn(const std::string& folder) {
  if (folder.empty()) {
    return nullptr;
  }
  makeFolders(folder);
  const std::string path = folder + "/" + LOG_NAME;
  UniqueFd descriptor = openForAppending(path);
  if (!descriptor) {
    return nullptr;
  }
  return std::make_unique<FileLogOutput>(path, std::move(descriptor));
}

FileLogOutput::FileLogOutput(std::string path, UniqueFd descriptor)
    : path_(std::move(path)),
      previousPath_(path_.substr(0, path_.size() - (sizeof LOG_NAME - 1)) + PREVIOUS_LOG_NAME),
      descriptor_(std::move(descriptor)) {}

bool FileLogOutput::append(std::string_view utf8Lines) {
  if (!descriptor_) {
    descriptor_ = openForAppending(path_);
  }
  while (descriptor_ && !utf8Lines.empty()) {
    const ssize_t written = ::write(descriptor_.get(), utf8Lines.data(), utf8Lines.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    utf8Lines.remove_prefix(static_cast<std::size_t>(written));
  }
  return static_cast<bool>(descriptor_);
}

std::uint64_t FileLogOutput::size() {
  struct stat status {};
  return descriptor_ && ::fstat(descriptor_.get(), &status) == 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
}

bool FileLogOutput::rotate() {
  descriptor_.reset();
  const bool moved = ::rename(path_.c_str(), previousPath_.c_str()) == 0;
  descriptor_ = openForAppending(path_);
  return moved && descriptor_;
}

std::string FileLogOutput::localTimeText(std::chrono::system_clock::time_point moment) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(milliseconds));
  return text;
}

unsigned long FileLogOutput::threadNumber() { return static_cast<unsigned long>(::syscall(SYS_gettid)); }

}  // namespace zorvi
