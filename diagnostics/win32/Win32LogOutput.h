#pragma once
// The diagnostic log's file on Windows: UTF-8 lines appended to "ZorviSync.log", the previous file
// kept as "ZorviSync.1.log", both in %ProgramData%\Zorvi Sync\ or, where that folder cannot be
// written, beside the executable. Other programs may read (and delete) the file while it is open.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "diagnostics/LogOutput.h"
#include "platform/win32/Ownership.h"

namespace zorvi {

class Win32LogOutput final : public LogOutput {
 public:
  // The output in the first of `folders` where the log file can be opened for appending (a folder
  // is created when missing); nullptr when none can.
  static std::unique_ptr<Win32LogOutput> openInFirstWritable(const std::vector<std::wstring>& folders);
  // %ProgramData%\Zorvi Sync, then the executable's folder.
  static std::vector<std::wstring> standardFolders();

  // Appends to `file`, opened for appending at `path`, which names the current file.
  Win32LogOutput(std::wstring path, UniqueHandle file);

  const std::wstring& path() const { return path_; }

  bool append(std::string_view utf8Lines) override;
  std::uint64_t size() override;
  bool rotate() override;
  std::string localTimeText(std::chrono::system_clock::time_point moment) override;
  unsigned long threadNumber() override;

 private:
  static UniqueHandle openForAppending(const std::wstring& path);

  std::wstring path_;
  std::wstring previousPath_;
  UniqueHandle file_;
};

}  // namespace zorvi
