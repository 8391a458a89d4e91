#include "app/windows/ProgramRoomKey.h"

#include <windows.h>

#include <shellapi.h>

#include <vector>

#include "platform/win32/ExecutableFolder.h"
#include "platform/win32/WideText.h"
#include "roomkey/win32/Win32KeyFileSystem.h"

namespace zorvi {
namespace {

constexpr std::string_view TEXT_KEY_FILE_REFUSED = "房间密钥文件不能使用，程序不会启动。\n文件：";
constexpr std::string_view TEXT_KEY_FILE_REASON = "\n原因：";

std::vector<std::wstring> programArguments() {
  int count = 0;
  LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::wstring> arguments;
  if (split != nullptr) {
    for (int index = 1; index < count; ++index) {
      arguments.emplace_back(split[index]);
    }
    LocalFree(split);
  }
  return arguments;
}

}  // namespace

std::optional<RoomKeyFile<std::wstring>> findProgramKeyFile() {
  Win32KeyFileSystem files;
  return findRoomKeyFile(programArguments(), executableFolder(), files);
}

std::string ProgramKeyFileRefusal::logName(const std::wstring& path) { return gbkFromWide(path); }

void ProgramKeyFileRefusal::tell(const std::wstring& path, std::string_view reason) {
  boxes_.showMessage(std::string(TEXT_KEY_FILE_REFUSED) + gbkFromWide(path) + std::string(TEXT_KEY_FILE_REASON) +
                         std::string(reason),
                     {}, MessageIcon::Error);
}

}  // namespace zorvi
