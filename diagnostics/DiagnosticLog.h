#pragma once
// The diagnostic log an administrator reads to find out why something went wrong, without a
// debugger: one line per event, "time [thread] source: text". Recording never waits on the disk,
// so the hook procedure and the GUI thread may record: a line goes into a bounded queue that one
// writer thread empties into the output. When the queue is full a line is dropped and counted, and
// the count is written once there is room again. The output keeps its size near the bound with one
// rotation (the current file and the previous one).

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "diagnostics/LogOutput.h"
#include "platform/Log.h"

namespace zorvi {

struct LogLimits {
  std::size_t queuedLines = 8192;
  std::uint64_t fileBytes = 2 * 1024 * 1024;  // per file: the log takes at most about twice this
  std::size_t lineBytes = 2048;               // a longer text is cut, and says so
};

class DiagnosticLog final : public LogSink {
 public:
  // `output` must outlive the log. The writer thread starts here.
  explicit DiagnosticLog(LogOutput& output, LogLimits limits = {});
  // Writes every line recorded before, then stops the writer thread.
  ~DiagnosticLog() override;

  DiagnosticLog(const DiagnosticLog&) = delete;
  DiagnosticLog& operator=(const DiagnosticLog&) = delete;

  // Any thread. `source` names the part that records ("session", "profile"...), `text` is GBK.
  void record(std::string_view source, std::string_view text) override;
  // Returns once every line recorded before the call has been handed to the output.
  void flush();

 private:
  struct Entry {
    std::chrono::system_clock::time_point moment;
    unsigned long thread;
    std::string source;
    std::string text;
  };

  void writeLoop();
  std::string format(const Entry& entry);
  void write(const std::string& lines);

  LogOutput& output_;
  const LogLimits limits_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable written_;
  std::deque<Entry> queue_;
  std::uint64_t recorded_ = 0;  // lines taken into the queue, ever
  std::uint64_t handled_ = 0;   // of those, lines handed to the output
  std::uint64_t dropped_ = 0;   // lines refused since the last report
  bool stopping_ = false;
  std::thread writer_;
};

}  // namespace zorvi
