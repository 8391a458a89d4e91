#pragma once
// The program's one diagnostic log, reached from every subsystem without handing it through every
// constructor: the program installs its log at start and removes it before the log goes. Until a
// log is installed (as in most tests) a recorded event goes nowhere. Any thread; never waits on
// the disk.

#include <string_view>

namespace zorvi {

class DiagnosticLog;

// `log` must stay alive until it is uninstalled (installDiagnosticLog(nullptr)); uninstalling waits
// for records in progress.
void installDiagnosticLog(DiagnosticLog* log);

// One event: `source` names the recording part ("session", "profile", "windows"...), `text` is GBK.
void logEvent(std::string_view source, std::string_view text);

}  // namespace zorvi
