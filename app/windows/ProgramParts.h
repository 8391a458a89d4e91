#pragma once
// Everything the Windows program runs once its window exists, wired to each other and to the
// window: the network endpoints and sessions, input capture and replay, screenshots, the export
// and the profile line. The members are made in the order they are declared and go in the reverse
// one; each is declared after everything it uses. GUI thread only.

#include <windows.h>

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/ClientListBridges.h"
#include "console/ExcelExport.h"
#include "console/Screenshots.h"
#include "console/win32/ExportFiles.h"
#include "console/win32/MainWindow.h"
#include "console/win32/SaveFileDialog.h"
#include "console/win32/ScreenCapture.h"
#include "console/win32/RoomViewWindow.h"
#include "console/win32/ShellUserFolders.h"
#include "console/win32/Win32CollectedFiles.h"
#include "input/InputBroadcast.h"
#include "input/HeldInput.h"
#include "input/InputCapture.h"
#include "input/InputReplay.h"
#include "input/win32/DisplayQuery.h"
#include "input/win32/InputHooks.h"
#include "input/win32/Win32InputInjection.h"
#include "pictures/PictureSource.h"
#include "pictures/RoomPictures.h"
#include "platform/GbkText.h"
#include "platform/win32/TaskModalPrompt.h"
#include "platform/win32/WindowGuiQueue.h"
#include "profile/KeptBios.h"
#include "profile/win32/LoginName.h"
#include "profile/win32/MachineProfile.h"
#include "session/ClientList.h"
#include "session/LanMachine.h"
#include "session/NetworkService.h"

namespace zorvi {

class KeyedRoom;

// A controlled machine's local side: replay through the real input, the profile through the tools.
class WindowLocalMachine final : public LocalMachine {
 public:
  WindowLocalMachine(InputReplay& replay, HeldInput& held, MessagePrompt& messages)
      : replay_(replay), held_(held), messages_(messages) {}
  void replayKeyMouse(std::string_view payload) override { replay_.replayKeyMouse(payload); }
  void releaseHeldInput() override;
  std::string buildMachineProfile() override;
  std::vector<std::string> localIPv4Addresses() override;

 private:
  InputReplay& replay_;
  HeldInput& held_;
  MessagePrompt& messages_;
};

class ScreenshotHotKey final : public HotKeyScreenshot {
 public:
  explicit ScreenshotHotKey(Screenshots& screenshots) : screenshots_(screenshots) {}
  void armCounter() override { screenshots_.armHotKeyShot(); }
  void shoot() override { screenshots_.hotKeyShot(); }

 private:
  Screenshots& screenshots_;
};

// Carries the profile line from the start-up thread to the label. Worker threads never touch a
// window: the text goes to the GUI thread's queue, and once the window is gone nowhere at all.
class ProfileLineRelay final : public ProfileLineLabel {
 public:
  ProfileLineRelay(GuiThread& gui, HWND label) : gui_(&gui), label_(label) {}
  void setText(std::string_view text) override;
  void windowGone();

 private:
  std::mutex mutex_;
  GuiThread* gui_;
  HWND label_;
};

class ProgramParts final : public MainWindowEvents {
 public:
  // `window` has been created and outlives the parts; `keyedRoom` (nothing in an open room) too.
  ProgramParts(MainWindow& window, KeyedRoom* keyedRoom);
  ~ProgramParts() override;

  ProgramParts(const ProgramParts&) = delete;
  ProgramParts& operator=(const ProgramParts&) = delete;

  // What the program does once its parts exist: the kept BIOS, the test data folder, the hooks,
  // the control buttons' first state, the endpoints, and the profile line's build in the
  // background. Answers the endpoints that did not open (nothing else is started then): the
  // program cannot do its job without them and ends.
  std::vector<EndpointFailure> start();

  // MainWindowEvents
  void buttonClicked(ControlId button) override;
  void rowTicked(std::size_t row, bool ticked) override;
  bool controlOn() const override { return capture_.controlOn(); }
  void closing() override;
  void windowGone() override;

 private:
  void tickAllRows(bool ticked);

  MainWindow& window_;
  WindowGuiQueue gui_;
  NetworkService network_;
  ClientList clients_;
  Win32InputInjection injection_;
  HeldInput heldInput_{injection_};
  InputReplay replay_{heldInput_};
  TaskModalPrompt boxes_;
  WindowLocalMachine local_{replay_, heldInput_, boxes_};
  PictureSource pictureSource_;
  LanMachine lan_;
  ShellUserFolders folders_{readLoginName};
  GdiScreenCapture screenCapture_;
  Screenshots screenshots_{folders_, screenCapture_, boxes_};
  ScreenshotHotKey hotKey_{screenshots_};
  Win32CollectedFiles collectedFiles_;
  // The room view and its pictures refer to each other; neither uses the other while being made.
  RoomViewWindow roomView_{clients_, roomPictures_, [this] { return screenshots_.testDataFolder(); }};
  RoomPictures roomPictures_;
  Win32Screen screen_;
  TickedRowTargets targets_{clients_, gui_};
  ServerInputSender sender_{lan_.server()};
  InputBroadcast broadcast_{targets_, sender_};
  InputCapture capture_;
  InputHooks hooks_;
  ClientListExportReader exportReader_{clients_};
  Win32SaveDialog dialog_;
  Win32ExportFiles files_;
  ExcelExport excelExport_{exportReader_, dialog_, files_, boxes_, utf16FromGbk};
  ProfileLineRelay profileLine_;
  KeptBios keptBios_;
  // Uses the label relay and the kept BIOS above, so it is declared after them: the parts going
  // away stop the build and wait for this thread before anything it uses is gone.
  std::jthread startUpProfile_;
};

}  // namespace zorvi
