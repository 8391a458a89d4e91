#pragma once
// The program's diagnostic log for the length of a run: opened in the standard folder (see
// Win32LogOutput), installed for every part to record into, and written out and uninstalled when
// the run ends. A log file that cannot be opened anywhere leaves the program running without one.

#include <memory>
#include <string>

#include "diagnostics/DiagnosticLog.h"
#include "diagnostics/win32/Win32LogOutput.h"

namespace zorvi {

class ProgramLog {
 public:
  ProgramLog();
  ~ProgramLog();  // uninstalls, then writes out what was recorded

  ProgramLog(const ProgramLog&) = delete;
  ProgramLog& operator=(const ProgramLog&) = delete;

  // The log file's path, empty when there is none.
  std::wstring path() const;

 private:
  std::unique_ptr<Win32LogOutput> output_;
  std::unique_ptr<DiagnosticLog> log_;
};

}  // namespace zorvi
