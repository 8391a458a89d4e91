#pragma once
// The Windows program's composition root: it owns every part of a run, made in the order its
// members are declared and gone in the reverse one. The log comes first and goes last, since every
// part records into it; the room key is settled before anything opens a socket; COM and the common
// controls come before the window, the window before the parts that show in it, and the parts go
// before the window object they report to.

#include <windows.h>

#include <memory>
#include <optional>

#include "app/windows/ProgramParts.h"
#include "app/windows/ProgramRoomKey.h"
#include "console/win32/MainWindow.h"
#include "diagnostics/InstalledLog.h"
#include "diagnostics/win32/Win32LogOutput.h"
#include "platform/win32/ComApartment.h"
#include "platform/win32/TaskModalPrompt.h"
#include "roomkey/win32/CngCrypto.h"
#include "session/RoomKeyStart.h"

namespace zorvi {

class WindowsProgram {
 public:
  WindowsProgram();
  WindowsProgram(const WindowsProgram&) = delete;
  WindowsProgram& operator=(const WindowsProgram&) = delete;

  // The whole run, until the window is gone. Exit code 0; 1 when the key file is refused or missing
  // where it is required, or the window cannot be created. With the new-room-key option: writes the
  // key and ends (0; 1 when it cannot).
  int run(HINSTANCE instance, int showCommand);

 private:
  // What the command line asks: a new room key, or the room key settled and then the window.
  int startAndRun(HINSTANCE instance, int showCommand);
  int runWindow(HINSTANCE instance, int showCommand);

  InstalledLog<Win32LogOutput> log_;
  CngCrypto crypto_;  // the keyed room's: made before it, gone after it
  TaskModalPrompt boxes_;
  ProgramKeyFileRefusal refusal_{boxes_};
  std::optional<RoomKeyStart<std::wstring>> roomKey_;
  std::optional<ComApartment> com_;
  std::optional<MainWindow> window_;
  std::unique_ptr<ProgramParts> parts_;
};

}  // namespace zorvi
