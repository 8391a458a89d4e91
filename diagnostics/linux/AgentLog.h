#pragma once
// The agent's diagnostic log for the length of a run: opened in the user's state folder, installed
// for every part to record into, and written out and uninstalled when the run ends. A log that
// cannot be opened leaves the agent running without one.

#include <memory>
#include <string>

#include "diagnostics/DiagnosticLog.h"
#include "diagnostics/linux/FileLogOutput.h"

namespace zorvi {

class AgentLog {
 public:
  AgentLog();
  ~AgentLog();  // uninstalls, then writes out what was recorded

  AgentLog(const AgentLog&) = delete;
  AgentLog& operator=(const AgentLog&) = delete;

  // The log file's path (UTF-8), empty when there is none.
  std::string path() const { return output_ ? output_->path() : std::string(); }

 private:
  std::unique_ptr<FileLogOutput> output_;
  std::unique_ptr<DiagnosticLog> log_;
};

}  // namespace zorvi
