// Process entry: the diagnostic log, the room key, COM for the script control, the common
// controls, the main window, then the message loop until the window is gone. Exit code 0; 1 when
// the key file is refused or the window cannot be created.

#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include <string>

#include "console/win32/MainWindow.h"
#include "console/win32/MessageBoxes.h"
#include "console/win32/ProgramRoomKey.h"
#include "console/win32/StartLine.h"
#include "diagnostics/InstalledLog.h"
#include "diagnostics/win32/Win32LogOutput.h"
#include "platform/Log.h"
#include "roomkey/win32/CngCrypto.h"
#include "session/RoomKeyStart.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
  const zorvi::InstalledLog log(zorvi::Win32LogOutput::openInFirstWritable(zorvi::Win32LogOutput::standardFolders()));
  zorvi::logProgramStart(log.path());
  zorvi::CngCrypto crypto;  // the keyed room's: made before it, gone after it
  zorvi::Win32MessageBoxes boxes;
  zorvi::ProgramKeyFileRefusal refusal(boxes);
  zorvi::RoomKeyStart roomKey(crypto, zorvi::findProgramKeyFile(), refusal, "program");
  if (roomKey.refused()) {
    zorvi::logEvent("program", "ended with exit code 1");
    return 1;
  }
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  int exitCode = 0;
  {
    zorvi::MainWindow window(roomKey.keyedRoom());
    if (window.create(instance, showCommand)) {
      MSG message;
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
    } else {
      zorvi::logEvent("program", "the main window could not be created");
      exitCode = 1;
    }
  }
  if (SUCCEEDED(com)) {
    CoUninitialize();
  }
  zorvi::logEvent("program", "ended with exit code " + std::to_string(exitCode));
  return exitCode;
}
