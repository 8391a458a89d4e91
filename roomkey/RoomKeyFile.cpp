#include "roomkey/RoomKeyFile.h"

#include <string_view>
#include <type_traits>
#include <utility>

namespace zorvi {
namespace {

constexpr std::string_view TEXT_CANNOT_OPEN = "无法打开（系统错误 ";
constexpr std::string_view TEXT_CANNOT_READ = "无法读取（系统错误 ";
constexpr std::string_view TEXT_ERROR_TAIL = "）";

std::string systemError(std::string_view head, const FileBytes& file) {
  return std::string(head) + file.systemError + std::string(TEXT_ERROR_TAIL);
}

// The file's passphrase, or why there is none: cannot be opened or read (with the system's error),
// or what readKeyFile finds wrong with its content.
template <typename Path>
KeyFileReading readRoomKeyFile(KeyFileSystem<Path>& files, const Path& path) {
  const FileBytes file = files.readAtMost(path, KEY_FILE_READ_LIMIT);
  switch (file.failure) {
    case FileBytes::Failure::Opening:
      return {{}, systemError(TEXT_CANNOT_OPEN, file)};
    case FileBytes::Failure::Reading:
      return {{}, systemError(TEXT_CANNOT_READ, file)};
    case FileBytes::Failure::None:
      break;
  }
  return readKeyFile(file.bytes);
}

}  // namespace

// Wide paths are Windows paths: a folder may end in either slash, and a backslash is added.
// Byte paths are Linux paths, with "/" alone.
template <typename Path>
Path keyFileBeside(const Path& programFolder) {
  Path folder = programFolder;
  using Char = typename Path::value_type;
  constexpr Char SEPARATOR = std::is_same_v<Char, wchar_t> ? Char('\\') : Char('/');
  if (!folder.empty() && folder.back() != SEPARATOR && folder.back() != Char('/')) {
    folder += SEPARATOR;
  }
  folder.append(KEY_FILE_NAME.begin(), KEY_FILE_NAME.end());  // ASCII: the same characters at any width
  return folder;
}

template <typename Path>
std::optional<RoomKeyFile<Path>> findRoomKeyFile(const std::vector<Path>& arguments, const Path& programFolder,
                                                 KeyFileSystem<Path>& files) {
  if (std::optional<Path> named = keyFileOption(arguments)) {
    KeyFileReading reading = readRoomKeyFile(files, *named);
    return RoomKeyFile<Path>{std::move(*named), std::move(reading)};
  }
  Path beside = keyFileBeside(programFolder);
  if (files.isMissing(beside)) {
    return std::nullopt;
  }
  KeyFileReading reading = readRoomKeyFile(files, beside);
  return RoomKeyFile<Path>{std::move(beside), std::move(reading)};
}

template std::wstring keyFileBeside(const std::wstring&);
template std::string keyFileBeside(const std::string&);
template std::optional<RoomKeyFile<std::wstring>> findRoomKeyFile(const std::vector<std::wstring>&,
                                                                  const std::wstring&, KeyFileSystem<std::wstring>&);
template std::optional<RoomKeyFile<std::string>> findRoomKeyFile(const std::vector<std::string>&, const std::string&,
                                                                 KeyFileSystem<std::string>&);

}  // namespace zorvi
