#pragma once
// The program's one diagnostic log, reached from every layer without handing it through every
// constructor: the program installs its sink at start and removes it before the sink goes. Until a
// sink is installed (as in most tests) a recorded event goes nowhere. Any thread; never waits on
// the disk.

#include <string_view>

namespace zorvi {

// Where recorded events go: the diagnostic log's queue in the programs, a recorder in tests.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Any thread; must not wait on the disk. `text` is GBK.
  virtual void record(std::string_view source, std::string_view text) = 0;
};

// `sink` must stay alive until it is uninstalled (installDiagnosticLog(nullptr)); uninstalling
// waits for records in progress.
void installDiagnosticLog(LogSink* sink);

// One event: `source` names the recording part ("session", "profile", "windows"...), `text` is GBK.
void logEvent(std::string_view source, std::string_view text);

}  // namespace zorvi
