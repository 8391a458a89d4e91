#include "platform/Log.h"

#include <mutex>
#include <shared_mutex>

namespace zorvi {
namespace {

// The one process-wide log: installed by the program's entry point, read by every recorder.
struct InstalledLog {
  std::shared_mutex mutex;
  LogSink* log = nullptr;
};

InstalledLog& installed() {
  static InstalledLog instance;
  return instance;
}

}  // namespace

void installDiagnosticLog(LogSink* log) {
  InstalledLog& state = installed();
  const std::unique_lock lock(state.mutex);
  state.log = log;
}

void logEvent(std::string_view source, std::string_view text) {
  InstalledLog& state = installed();
  const std::shared_lock lock(state.mutex);
  if (state.log != nullptr) {
    state.log->record(source, text);
  }
}

}  // namespace zorvi
