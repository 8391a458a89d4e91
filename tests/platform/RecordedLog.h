#pragma once
// The diagnostic log as a test sees it: every event recorded while this lives, as "source: text".
// Installed on construction and uninstalled when it goes.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Log.h"

namespace zorvi::test {

class RecordedLog final : public LogSink {
 public:
  RecordedLog() { installDiagnosticLog(this); }
  ~RecordedLog() override { installDiagnosticLog(nullptr); }
  RecordedLog(const RecordedLog&) = delete;
  RecordedLog& operator=(const RecordedLog&) = delete;

  // Called on the test's own thread only.
  void record(std::string_view source, std::string_view text) override {
    lines.push_back(std::string(source) + ": " + std::string(text));
  }

  std::vector<std::string> lines;
};

}  // namespace zorvi::test
