#pragma once
// The room key file, in one of two forms. A generated key: a first line in GeneratedKey.h's form.
// A passphrase: the first line, without surrounding blanks and without the line end, and, when the
// second line holds anything but blanks, that line as the room's name (it goes into the salt).
// Text is GBK or UTF-8 bytes as saved (a UTF-8 byte order mark in front is skipped); a file saved
// as UTF-16 (a byte order mark FF FE or FE FF) or holding a NUL byte is refused. A passphrase needs
// PASSPHRASE_MIN_CHARACTERS characters, counted conservatively: as GBK characters, and when its
// bytes are also valid UTF-8 as UTF-8 characters, the smaller count wins (ten Chinese characters
// saved as UTF-8 are 30 bytes that GBK would read as 15 characters).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "roomkey/KeyMaterial.h"

namespace zorvi {

inline constexpr std::string_view KEY_FILE_NAME = "ZorviSync.key";
inline constexpr std::wstring_view KEY_FILE_OPTION = L"--room-key-file=";
inline constexpr std::string_view KEY_FILE_OPTION_NARROW = "--room-key-file=";
inline constexpr std::size_t PASSPHRASE_MIN_CHARACTERS = 16;

struct KeyFileReading {
  KeyMaterial material;  // what the key is derived from; empty when `problem` is set
  std::string problem;   // GBK: why the file cannot be used; empty when it can
};

// The key material in the whole content of a key file, or why there is none (UTF-16, a NUL byte,
// empty file, empty first line, a generated key of another version or length, fewer than
// PASSPHRASE_MIN_CHARACTERS characters).
KeyFileReading readKeyFile(std::string_view content);

// The key file named by a program argument KEY_FILE_OPTION + path (the last one wins), or nothing
// when no argument names one. An empty path is still an answer: the option was given, so the
// program must not fall back to running unkeyed; the empty path then fails to open like any other.
// `arguments` as the system split them, quotes removed, without the program's own name.
std::optional<std::wstring> keyFileOption(const std::vector<std::wstring>& arguments);
// The same for systems whose arguments are byte strings (Linux: UTF-8).
std::optional<std::string> keyFileOption(const std::vector<std::string>& arguments);

}  // namespace zorvi
