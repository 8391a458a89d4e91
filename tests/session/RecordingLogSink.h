#pragma once
// A log sink that keeps every event as "source: text", for tests that read what was logged. Any
// thread.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace zorvi::test {

class RecordingLogSink final : public LogSink {
 public:
  void record(std::string_view source, std::string_view text) override {
    const std::lock_guard lock(mutex_);
    lines_.push_back(std::string(source) + ": " + std::string(text));
  }
  std::vector<std::string> lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace zorvi::test
