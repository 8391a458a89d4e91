#pragma once
// The Windows program's side of its room key start (session/RoomKeyStart.h): the key file is
// looked for on its command line, then beside the executable, and a refused one is told to the
// operator in an error box.

#include <optional>
#include <string>
#include <string_view>

#include "platform/MessagePrompt.h"
#include "roomkey/RoomKeyFile.h"
#include "session/RoomKeyStart.h"

namespace zorvi {

// The key file this run uses, read; nothing in an open room.
std::optional<RoomKeyFile<std::wstring>> findProgramKeyFile();

class ProgramKeyFileRefusal final : public KeyFileRefusal<std::wstring> {
 public:
  explicit ProgramKeyFileRefusal(MessagePrompt& boxes) : boxes_(boxes) {}

  std::string logName(const std::wstring& path) override;
  // An error box naming the file and the reason; returns when the operator has closed it.
  void tell(const std::wstring& path, std::string_view reason) override;

 private:
  MessagePrompt& boxes_;
};

}  // namespace zorvi
