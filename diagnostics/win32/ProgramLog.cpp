/*
 * Opens the log in the first writable standard folder and installs a DiagnosticLog over it;
 * without a file, nothing is installed and path stays empty.
 */
#include "diagnostics/win32/ProgramLog.h"

#include "platform/Log.h"

namespace zorvi {

ProgramLog::ProgramLog() : output_(Win32LogOutput::openInFirstWritable(Win32LogOutput::standardFolders())) {
  if (output_) {
    log_ = std::make_unique<DiagnosticLog>(*output_);
    installDiagnosticLog(log_.get());
  }
}

ProgramLog::~ProgramLog() {
  if (log_) {
    installDiagnosticLog(nullptr);
  }
}

std::wstring ProgramLog::path() const { return output_ ? output_->path() : std::wstring(); }

}  // namespace zorvi
