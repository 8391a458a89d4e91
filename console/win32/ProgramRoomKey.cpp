#include "console/win32/ProgramRoomKey.h"

#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/win32/ExecutableFolder.h"
#include "platform/win32/TaskModalPrompt.h"
#include "platform/win32/WideText.h"
#include "roomkey/win32/RoomKeyFile.h"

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

void refuse(const std::wstring& path, std::string_view reason) {
  logEvent("room key", "the key file " + gbkFromWide(path) + " cannot be used: " + std::string(reason) +
                           "; the program does not start");
  showMessageBox(std::string(TEXT_KEY_FILE_REFUSED) + gbkFromWide(path) + std::string(TEXT_KEY_FILE_REASON) +
                     std::string(reason),
                 {}, MessageIcon::Error);
}

}  // namespace

ProgramRoomKey::ProgramRoomKey() {
  const std::optional<RoomKeyFile> file = findRoomKeyFile(programArguments(), executableFolder());
  if (!file) {
    logEvent("room key", "no key file: an open room");
    return;
  }
  if (!file->reading.problem.empty()) {
    refuse(file->path, file->reading.problem);
    refused_ = true;
    return;
  }
  std::optional<RoomKey> key = deriveLoggedRoomKey(crypto_, file->reading.passphrase, gbkFromWide(file->path));
  if (!key) {
    refuse(file->path, TEXT_KEY_NOT_DERIVED);
    refused_ = true;
    return;
  }
  room_.emplace(crypto_, std::move(*key));
}

}  // namespace zorvi
