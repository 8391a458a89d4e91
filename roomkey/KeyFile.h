#pragma once
// The room key file: its first line is the passphrase, without surrounding spaces and without the
// line end. GBK text like every file of the program (a UTF-8 byte order mark in front is skipped);
// its characters, not its bytes, are counted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvi {

inline constexpr std::string_view KEY_FILE_NAME = "ZorviSync.key";
inline constexpr std::wstring_view KEY_FILE_OPTION = L"--room-key-file=";
inline constexpr std::string_view KEY_FILE_OPTION_NARROW = "--room-key-file=";
inline constexpr std::size_t PASSPHRASE_MIN_CHARACTERS = 16;

struct KeyFileReading {
  std::string passphrase;  // the GBK bytes the key is derived from; empty when `problem` is set
  std::string problem;     // GBK: why the file cannot be used; empty when it can
};

// The passphrase in the whole content of a key file, or why there is none (empty file, empty first
// line, fewer than PASSPHRASE_MIN_CHARACTERS characters).
KeyFileReading readKeyFile(std::string_view content);

// The key file named by a program argument KEY_FILE_OPTION + path (the last one wins), or nothing
// when no argument names one. An empty path is still an answer: the option was given, so the
// program must not fall back to running unkeyed; the empty path then fails to open like any other.
// `arguments` as the system split them, quotes removed, without the program's own name.
std::optional<std::wstring> keyFileOption(const std::vector<std::wstring>& arguments);
// The same for systems whose arguments are byte strings (Linux: UTF-8).
std::optional<std::string> keyFileOption(const std::vector<std::string>& arguments);

}  // namespace zorvi
