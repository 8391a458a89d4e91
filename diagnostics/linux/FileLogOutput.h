#pragma once
// The diagnostic log's file on Linux: "zorvi-agent.log" in the user's state folder
// ($XDG_STATE_HOME/zorvi-sync, else ~/.local/state/zorvi-sync), the previous one kept as
// "zorvi-agent.1.log". Paths are UTF-8, as Linux names files.

#include <memory>
#include <string>
#include <vector>

#include "diagnostics/LogOutput.h"
#include "platform/posix/UniqueFd.h"

namespace zorvi {

class FileLogOutput final : public LogOutput {
 public:
  // The folder from the environment; empty when neither XDG_STATE_HOME nor HOME is set.
  static std::string standardFolder();
  // Opens (creating the folder, one level below an existing parent chain) the log in `folder`
  // for appending; nothing when it cannot be opened.
  static std::unique_ptr<FileLogOutput> openIn(const std::string& folder);

  FileLogOutput(std::string path, UniqueFd descriptor);
  FileLogOutput(const FileLogOutput&) = delete;
  FileLogOutput& operator=(const FileLogOutput&) = delete;

  const std::string& path() const { return path_; }

  bool append(std::string_view utf8Lines) override;
  std::uint64_t size() override;
  bool rotate() override;
  std::string localTimeText(std::chrono::system_clock::time_point moment) override;
  unsigned long threadNumber() override;

 private:
  const std::string path_;
  const std::string previousPath_;
  UniqueFd descriptor_;
};

}  // namespace zorvi
