#pragma once
// The text form of a generated room key: one line, the version tag GENERATED_KEY_TAG followed by
// the key's 32 bytes as 64 hexadecimal digits. Files in this form are written by the programs'
// new-room-key option (NewRoomKey.h) and read by KeyFile.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zorvi {

inline constexpr std::size_t GENERATED_KEY_BYTES = 32;
inline constexpr std::string_view GENERATED_KEY_TAG = "zorvi-room-key-1:";
// Every version's tag starts so: a first line that does is a generated key, never a passphrase.
inline constexpr std::string_view GENERATED_KEY_TAG_FAMILY = "zorvi-room-key-";

// The file's whole content for `key` (GENERATED_KEY_BYTES bytes), with a CR LF line end, so that
// the same file serves Windows and Linux machines.
std::string generatedKeyText(std::string_view key);

struct GeneratedKeyReading {
  std::string key;      // GENERATED_KEY_BYTES bytes; empty when `problem` is set
  std::string problem;  // GBK: why the line is not a usable generated key; empty when it is
};

// The key in a first line that starts with GENERATED_KEY_TAG_FAMILY (blanks and line end removed);
// a tag of another version, or other than 64 hexadecimal digits after it, is a problem.
GeneratedKeyReading readGeneratedKey(std::string_view line);

}  // namespace zorvi
