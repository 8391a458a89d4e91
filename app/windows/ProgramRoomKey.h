#pragma once
// The Windows program's side of its room key start (session/RoomKeyStart.h): the key file is
// looked for on its command line, then beside the executable, and a refused one is told to the
// operator in an error box. A machine installed with REQUIREROOMKEY=1 (the installer's registry
// value ROOM_KEY_REQUIRED_VALUE) must have a key file: without one the program says so and ends.
// Also the program's new-room-key option (roomkey/NewRoomKey.h).

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/MessagePrompt.h"
#include "roomkey/Crypto.h"
#include "roomkey/RoomKeyFile.h"
#include "session/RoomKeyStart.h"

namespace zorvi {

// Written by the installer (REQUIREROOMKEY=1) under HKEY_LOCAL_MACHINE, in the 32-bit registry
// view whatever the package's width; read from that view by the program of either width.
inline constexpr wchar_t ROOM_KEY_SETTINGS_KEY[] = L"Software\\Zorvi\\Zorvi Sync";
inline constexpr wchar_t ROOM_KEY_REQUIRED_VALUE[] = L"RequireRoomKey";

// The program's arguments as the system splits its command line, without the program's name.
std::vector<std::wstring> programArguments();

// The key file this run uses, read; nothing in an open room.
std::optional<RoomKeyFile<std::wstring>> findProgramKeyFile();

// Whether `root`\`subkey` (its 32-bit view) asks for a key file: its ROOM_KEY_REQUIRED_VALUE is
// there and is not the number 0. A value that cannot be read counts as asking (logged): a machine meant to be keyed must
// not run open because of it.
bool roomKeyRequired(HKEY root, const wchar_t* subkey);

class ProgramKeyFileRefusal;

// A run that found no key file (`found` empty) on a machine whose `root`\`subkey` requires one:
// logged and told in an error box naming the file looked for beside the program in
// `programFolder`, and the program must end (true). False, with nothing told, otherwise.
bool refusedForMissingKeyFile(const std::optional<RoomKeyFile<std::wstring>>& found, HKEY root, const wchar_t* subkey,
                              const std::wstring& programFolder, ProgramKeyFileRefusal& refusal);

// Writes a new generated room key to `path` (a new file closed to other users), or tells the
// operator in an error box why not. The program's exit code: 0 when written, 1 when not.
int writeProgramNewRoomKey(Crypto& crypto, MessagePrompt& boxes, const std::wstring& path);

class ProgramKeyFileRefusal final : public KeyFileRefusal<std::wstring> {
 public:
  explicit ProgramKeyFileRefusal(MessagePrompt& boxes) : boxes_(boxes) {}

  std::string logName(const std::wstring& path) override;
  // An error box naming the file and the reason; returns when the operator has closed it.
  void tell(const std::wstring& path, std::string_view reason) override;
  // An error box saying that the required key file at `path` is missing; returns when closed.
  void tellMissing(const std::wstring& path);

 private:
  MessagePrompt& boxes_;
};

}  // namespace zorvi
