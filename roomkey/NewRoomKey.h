#pragma once
// A new generated room key, written to a file the program's new-room-key option names: 32 bytes
// from the platform's generator in GeneratedKey.h's text form, in a file made for it that is
// closed to other users from the moment it exists. An existing file is never overwritten. The same
// on every system: only making that file is the system's (ClosedFileMaker), in its path type.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roomkey/Crypto.h"

namespace zorvi {

inline constexpr std::wstring_view NEW_ROOM_KEY_OPTION = L"--new-room-key=";
inline constexpr std::string_view NEW_ROOM_KEY_OPTION_NARROW = "--new-room-key=";

// The path a program argument NEW_ROOM_KEY_OPTION + path names (the last one wins), or nothing.
// `arguments`: the program's arguments after its own name.
std::optional<std::wstring> newRoomKeyOption(const std::vector<std::wstring>& arguments);
std::optional<std::string> newRoomKeyOption(const std::vector<std::string>& arguments);

// What became of a file the system was asked to make.
struct MadeFile {
  enum class Failure { None, Exists, Creating, Writing };
  Failure failure = Failure::None;
  std::string systemError;  // GBK, with Creating or Writing: "5" on Windows, "13 Permission denied" on Linux
};

template <typename Path>
class ClosedFileMaker {
 public:
  virtual ~ClosedFileMaker() = default;
  // Makes a new file at `path` that only its maker and the system's administrators may open,
  // closed from the moment it exists, and writes `bytes` to it. An existing file is left alone
  // (Exists); a file that cannot be written whole is removed again.
  virtual MadeFile makeClosed(const Path& path, std::string_view bytes) = 0;
};

// Writes a new generated key to `path`. Empty when written; otherwise why not (GBK).
// Defined for std::wstring and std::string paths.
template <typename Path>
std::string writeNewRoomKey(Crypto& crypto, ClosedFileMaker<Path>& files, const Path& path);

}  // namespace zorvi
