#include "diagnostics/linux/AgentLog.h"

#include "platform/Log.h"

namespace zorvi {

AgentLog::AgentLog() : output_(FileLogOutput::openIn(FileLogOutput::standardFolder())) {
  if (output_) {
    log_ = std::make_unique<DiagnosticLog>(*output_);
    installDiagnosticLog(log_.get());
  }
}

AgentLog::~AgentLog() {
  if (log_) {
    installDiagnosticLog(nullptr);
  }
}

}  // namespace zorvi
