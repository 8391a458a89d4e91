#include "app/windows/WindowsProgram.h"

#include <commctrl.h>

#include <string>

#include "app/windows/StartLine.h"
#include "platform/Log.h"
#include "platform/win32/ExecutableFolder.h"
#include "platform/win32/LastError.h"
#include "roomkey/NewRoomKey.h"

namespace zorvi {

namespace {

inline constexpr std::string_view TEXT_ERROR_CODE = "错误代码 ";

// The system's text for a socket error and its code; the code alone where the system has no text
// for it (Wine has none for the Winsock errors).
std::string systemReason(const std::error_code& error) {
  const std::string code = std::string(TEXT_ERROR_CODE) + std::to_string(error.value());
  const std::string text = systemErrorText(static_cast<DWORD>(error.value()));
  return text.empty() ? code : text + "（" + code + "）";
}

}  // namespace

WindowsProgram::WindowsProgram()
    : log_(Win32LogOutput::openInFirstWritable(Win32LogOutput::standardFolders())) {}

int WindowsProgram::run(HINSTANCE instance, int showCommand) {
  logProgramStart(log_.path());
  const int exitCode = startAndRun(instance, showCommand);
  // Everything but the log is gone before the last line, as anything going may still record.
  parts_.reset();
  window_.reset();
  com_.reset();
  roomKey_.reset();
  logEvent("program", "ended with exit code " + std::to_string(exitCode));
  return exitCode;
}

int WindowsProgram::startAndRun(HINSTANCE instance, int showCommand) {
  if (const std::optional<std::wstring> newKey = newRoomKeyOption(programArguments())) {
    return writeProgramNewRoomKey(crypto_, boxes_, *newKey);
  }
  const std::optional<RoomKeyFile<std::wstring>> keyFile = findProgramKeyFile();
  // Installed with REQUIREROOMKEY=1: a machine meant to be keyed never runs open.
  if (refusedForMissingKeyFile(keyFile, HKEY_LOCAL_MACHINE, ROOM_KEY_SETTINGS_KEY, executableFolder(), refusal_)) {
    return 1;
  }
  roomKey_.emplace(crypto_, keyFile, refusal_, "program");
  return roomKey_->refused() ? 1 : runWindow(instance, showCommand);
}

int WindowsProgram::runWindow(HINSTANCE instance, int showCommand) {
  com_.emplace(ComApartmentKind::ApartmentThreaded);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  KeyedRoom* keyedRoom = roomKey_->keyedRoom();
  window_.emplace(keyedRoom != nullptr);
  if (!window_->create(instance)) {
    logEvent("program", "the main window could not be created");
    return 1;
  }
  parts_ = std::make_unique<ProgramParts>(*window_, keyedRoom);
  window_->wire(parts_.get());
  if (const std::vector<EndpointFailure> failures = parts_->start(); !failures.empty()) {
    logEvent("program", "the network ports could not be opened; the program ends");
    boxes_.showMessage(endpointFailureText(failures, systemReason), {}, MessageIcon::Warning);
    return 1;
  }
  window_->show(showCommand);

  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

}  // namespace zorvi
