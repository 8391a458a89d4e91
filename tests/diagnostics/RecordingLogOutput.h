#pragma once
// A log output that keeps its files in memory, as a folder with the current and the previous file
// would, and can hold its writer back to fill the log's queue. Each line is kept with its text back
// in GBK between "<" and ">" ("TIME [7] session: <扫描>"), so that the cases say what was recorded
// in the program's own text, and text that was not converted to UTF-8 shows as "?".

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "diagnostics/LogOutput.h"
#include "platform/GbkText.h"

namespace zorvi::test {

class RecordingLogOutput final : public LogOutput {
 public:
  bool append(std::string_view utf8Lines) override {
    std::unique_lock lock(mutex_);
    ++entered_;
    entered_changed_.notify_all();
    released_.wait(lock, [&] { return !held_; });
    current_.append(withTextsInGbk(utf8Lines));
    ++appends_;
    return true;
  }
  std::uint64_t size() override {
    const std::lock_guard lock(mutex_);
    return current_.size();
  }
  bool rotate() override {
    const std::lock_guard lock(mutex_);
    previous_ = std::move(current_);
    current_.clear();
    ++rotations_;
    return true;
  }
  std::string localTimeText(std::chrono::system_clock::time_point) override { return "TIME"; }
  unsigned long threadNumber() override { return 7; }

  // While held, the writer waits inside its next append.
  void hold() {
    const std::lock_guard lock(mutex_);
    held_ = true;
  }
  // Returns once the writer waits inside an append.
  void awaitHeldWriter() {
    std::unique_lock lock(mutex_);
    entered_changed_.wait(lock, [&] { return entered_ > appends_; });
  }
  void release() {
    {
      const std::lock_guard lock(mutex_);
      held_ = false;
    }
    released_.notify_all();
  }

  std::string current() {
    const std::lock_guard lock(mutex_);
    return current_;
  }
  std::string previous() {
    const std::lock_guard lock(mutex_);
    return previous_;
  }
  int rotations() {
    const std::lock_guard lock(mutex_);
    return rotations_;
  }
  int appends() {
    const std::lock_guard lock(mutex_);
    return appends_;
  }

 private:
  // "time [thread] source: text\r\n" lines, each text marked and converted back.
  static std::string withTextsInGbk(std::string_view utf8Lines) {
    std::string lines;
    while (!utf8Lines.empty()) {
      const std::string_view line = utf8Lines.substr(0, utf8Lines.find("\r\n"));
      const std::size_t text = line.find(": ", line.find("] ")) + 2;
      lines.append(line.substr(0, text)).append("<").append(gbkFromUtf8(line.substr(text))).append(">\r\n");
      utf8Lines.remove_prefix(std::min(line.size() + 2, utf8Lines.size()));
    }
    return lines;
  }

  std::mutex mutex_;
  std::condition_variable released_;
  std::condition_variable entered_changed_;
  int entered_ = 0;
  bool held_ = false;
  std::string current_;
  std::string previous_;
  int rotations_ = 0;
  int appends_ = 0;
};

}  // namespace zorvi::test
