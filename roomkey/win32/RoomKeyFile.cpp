#include "roomkey/win32/RoomKeyFile.h"

#include <windows.h>

#include <utility>

#include "platform/win32/WideText.h"

namespace zorvi {
namespace {

// The first line is all that counts; more than this is not a key file.
constexpr DWORD KEY_FILE_READ_LIMIT = 64 * 1024;

constexpr std::string_view TEXT_CANNOT_OPEN = "无法打开（系统错误 ";
constexpr std::string_view TEXT_CANNOT_READ = "无法读取（系统错误 ";
constexpr std::string_view TEXT_ERROR_TAIL = "）";

std::string systemError(std::string_view head, DWORD error) {
  return std::string(head) + std::to_string(error) + std::string(TEXT_ERROR_TAIL);
}

}  // namespace

std::optional<RoomKeyFile> findRoomKeyFile(const std::vector<std::wstring>& arguments,
                                           const std::wstring& programFolder) {
  if (std::optional<std::wstring> named = keyFileOption(arguments)) {
    return RoomKeyFile{*named, readRoomKeyFile(*named)};
  }
  std::wstring besideProgram = programFolder;
  if (!besideProgram.empty() && besideProgram.back() != L'\\' && besideProgram.back() != L'/') {
    besideProgram += L'\\';
  }
  besideProgram += wideFromGbk(KEY_FILE_NAME);
  if (GetFileAttributesW(besideProgram.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND) {
    return std::nullopt;
  }
  KeyFileReading reading = readRoomKeyFile(besideProgram);
  return RoomKeyFile{std::move(besideProgram), std::move(reading)};
}

KeyFileReading readRoomKeyFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return {{}, systemError(TEXT_CANNOT_OPEN, GetLastError())};
  }
  std::string content(KEY_FILE_READ_LIMIT, '\0');
  DWORD read = 0;
  const BOOL done = ReadFile(file, content.data(), KEY_FILE_READ_LIMIT, &read, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!done) {
    return {{}, systemError(TEXT_CANNOT_READ, error)};
  }
  content.resize(read);
  return readKeyFile(content);
}

}  // namespace zorvi
