#pragma once
// A program's diagnostic log for the length of a run: the output it was opened with, installed for
// every part to record into, and at the end uninstalled and written out. A program whose log could
// not be opened anywhere runs without one.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "diagnostics/DiagnosticLog.h"
#include "platform/Log.h"

namespace zorvi {

// `Output`: the system's LogOutput (Win32LogOutput, FileLogOutput).
template <typename Output>
class InstalledLog {
 public:
  // `output` null: no log for this run.
  explicit InstalledLog(std::unique_ptr<Output> output) : output_(std::move(output)) {
    if (output_) {
      log_.emplace(*output_);
      installDiagnosticLog(&*log_);
    }
  }
  // Uninstalls first, so that nothing records into a log that is going; the log then writes out
  // what was recorded before its output closes.
  ~InstalledLog() {
    if (log_) {
      installDiagnosticLog(nullptr);
    }
  }

  InstalledLog(const InstalledLog&) = delete;
  InstalledLog& operator=(const InstalledLog&) = delete;

  // The log file's path as the output names it, empty when there is none.
  auto path() const {
    using Path = std::remove_cvref_t<decltype(output_->path())>;
    return output_ ? Path(output_->path()) : Path();
  }

 private:
  std::unique_ptr<Output> output_;     // made before the log and gone after it
  std::optional<DiagnosticLog> log_;
};

}  // namespace zorvi
