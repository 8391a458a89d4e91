#include "app/windows/ProgramRoomKey.h"

#include <shellapi.h>

#include "platform/Log.h"
#include "platform/win32/ExecutableFolder.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Ownership.h"
#include "platform/win32/WideText.h"
#include "roomkey/NewRoomKey.h"
#include "roomkey/win32/Win32ClosedFileMaker.h"
#include "roomkey/win32/Win32KeyFileSystem.h"

namespace zorvi {
namespace {

constexpr std::string_view TEXT_KEY_FILE_REFUSED = "房间密钥文件不能使用，程序不会启动。\n文件：";
constexpr std::string_view TEXT_KEY_FILE_REASON = "\n原因：";
constexpr std::string_view TEXT_KEY_FILE_MISSING = "缺少房间密钥文件，程序退出：";
constexpr std::string_view TEXT_NEW_KEY_FAILED = "无法生成房间密钥文件：";

}  // namespace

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

std::optional<RoomKeyFile<std::wstring>> findProgramKeyFile() {
  Win32KeyFileSystem files;
  return findRoomKeyFile(programArguments(), executableFolder(), files);
}

bool roomKeyRequired(HKEY root, const wchar_t* subkey) {
  HKEY opened = nullptr;
  const LSTATUS opening = RegOpenKeyExW(root, subkey, 0, KEY_QUERY_VALUE | KEY_WOW64_32KEY, &opened);
  if (opening == ERROR_FILE_NOT_FOUND) {
    return false;
  }
  if (opening != ERROR_SUCCESS) {
    logFailure("RegOpenKeyExW", static_cast<DWORD>(opening));
    return true;
  }
  const UniqueRegistryKey key(opened);
  DWORD type = 0;
  DWORD value = 0;
  DWORD size = sizeof value;
  const LSTATUS status = RegGetValueW(key.get(), nullptr, ROOM_KEY_REQUIRED_VALUE, RRF_RT_ANY, &type, &value, &size);
  if (status == ERROR_FILE_NOT_FOUND) {
    return false;
  }
  if (status == ERROR_SUCCESS && type == REG_DWORD && value == 0) {
    return false;
  }
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) {
    logFailure("RegGetValueW", static_cast<DWORD>(status));
  }
  return true;
}

bool refusedForMissingKeyFile(const std::optional<RoomKeyFile<std::wstring>>& found, HKEY root, const wchar_t* subkey,
                              const std::wstring& programFolder, ProgramKeyFileRefusal& refusal) {
  if (found || !roomKeyRequired(root, subkey)) {
    return false;
  }
  const std::wstring expected = keyFileBeside(programFolder);
  logEvent("room key", "no key file at " + gbkFromWide(expected) +
                           ", and this machine was installed to require one; the program does not start");
  refusal.tellMissing(expected);
  return true;
}

int writeProgramNewRoomKey(Crypto& crypto, MessagePrompt& boxes, const std::wstring& path) {
  Win32ClosedFileMaker files;
  const std::string problem = writeNewRoomKey(crypto, files, path);
  if (!problem.empty()) {
    logEvent("room key", "no new room key written to " + gbkFromWide(path) + ": " + problem);
    boxes.showMessage(std::string(TEXT_NEW_KEY_FAILED) + gbkFromWide(path) + std::string(TEXT_KEY_FILE_REASON) + problem,
                      {}, MessageIcon::Error);
    return 1;
  }
  logEvent("room key", "wrote a new room key to " + gbkFromWide(path));
  return 0;
}

std::string ProgramKeyFileRefusal::logName(const std::wstring& path) { return gbkFromWide(path); }

void ProgramKeyFileRefusal::tell(const std::wstring& path, std::string_view reason) {
  boxes_.showMessage(std::string(TEXT_KEY_FILE_REFUSED) + gbkFromWide(path) + std::string(TEXT_KEY_FILE_REASON) +
                         std::string(reason),
                     {}, MessageIcon::Error);
}

void ProgramKeyFileRefusal::tellMissing(const std::wstring& path) {
  boxes_.showMessage(std::string(TEXT_KEY_FILE_MISSING) + gbkFromWide(path), {}, MessageIcon::Error);
}

}  // namespace zorvi
