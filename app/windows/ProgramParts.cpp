#include "app/windows/ProgramParts.h"

#include <system_error>
#include <utility>

#include "pictures/win32/Win32PictureThreads.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WideText.h"
#include "profile/HardwareTraitScript.h"
#include "profile/win32/HardwareTrait.h"
#include "session/HostAddresses.h"

namespace zorvi {

void WindowLocalMachine::releaseHeldInput() {
  held_.mouseButton(MouseButton::Left, false);
  held_.releaseAll();
}

std::string WindowLocalMachine::buildMachineProfile() { return zorvi::buildMachineProfile(messages_); }

std::vector<std::string> WindowLocalMachine::localIPv4Addresses() { return lookUpLocalIPv4Addresses(); }

void ProfileLineRelay::setText(std::string_view text) {
  const std::lock_guard lock(mutex_);
  if (gui_ != nullptr) {
    gui_->post([label = label_, wide = wideFromGbk(text)] { SetWindowTextW(label, wide.c_str()); });
  }
}

void ProfileLineRelay::windowGone() {
  const std::lock_guard lock(mutex_);
  gui_ = nullptr;
}

ProgramParts::ProgramParts(MainWindow& window, KeyedRoom* keyedRoom)
    : window_(window),
      network_(keyedRoom),
      pictureSource_(network_, gui_, makeWin32PictureTools),
      lan_(network_, gui_, window, local_, clients_),
      roomPictures_(network_, gui_, makeWin32PictureDecoder, collectedFiles_, roomView_),
      capture_(InputCapturePorts{screen_, window, hotKey_, gui_, broadcast_}),
      dialog_(window.handle()),
      profileLine_(gui_, window.control(ID_PROFILE_LABEL)) {
  clients_.setObserver(&window);
  lan_.watchControllerLink(pictureSource_);
}

ProgramParts::~ProgramParts() { profileLine_.windowGone(); }

std::vector<EndpointFailure> ProgramParts::start() {
  if (std::vector<EndpointFailure> failures = lan_.open(); !failures.empty()) {
    return failures;
  }
  keptBios_.keep(queryHardwareTrait(TRAIT_INDEX_BIOS));
  const std::wstring folder = wideFromGbk(screenshots_.testDataFolder());
  if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(folder.c_str(), nullptr)) {
    logLastError("CreateDirectoryW");
  }
  hooks_.installHooks(capture_);
  window_.setButtonEnabled(ControlButton::ReleaseControl, false);
  window_.setButtonEnabled(ControlButton::TakeControl, false);
  window_.setButtonEnabled(ControlButton::ExportToExcel, false);
  roomPictures_.open();

  try {
    startUpProfile_ = std::jthread([&line = profileLine_, &kept = keptBios_](std::stop_token stop) {
      TaskModalPrompt messages;
      showLocalProfile(line, kept.name(), messages, stop);
    });
  } catch (const std::system_error&) {
    // No thread to be had: the window works on, without its profile line.
  }
  return {};
}

void ProgramParts::buttonClicked(ControlId button) {
  switch (button) {
    case ID_SCAN:
      lan_.discovery().scanButton();
      break;
    case ID_TICK_ALL:
      tickAllRows(true);
      break;
    case ID_UNTICK_ALL:
      tickAllRows(false);
      break;
    case ID_EXPORT:
      excelExport_.exportList(EXPORT_SHEET_NAME);
      break;
    case ID_TAKE_CONTROL:
      capture_.startControl();
      break;
    case ID_RELEASE_CONTROL:
      capture_.releaseControl();
      break;
    case ID_SHOT:
      screenshots_.onShotButton();
      break;
    case ID_SEND_TEXT:
      lan_.controller().sendOperatorText();
      break;
    case ID_ROOM_VIEW:
      roomView_.open();
      break;
    default:
      break;
  }
}

void ProgramParts::rowTicked(std::size_t row, bool ticked) { clients_.setTicked(row, ticked); }

void ProgramParts::tickAllRows(bool ticked) {
  const std::size_t rows = clients_.rowCount();
  for (std::size_t row = 0; row < rows; ++row) {
    clients_.setTicked(row, ticked);
  }
}

void ProgramParts::closing() {
  hooks_.removeHooks();
  roomView_.close();
  // The build gives up now (its running tool is ended); the parts going wait for it.
  startUpProfile_.request_stop();
}

void ProgramParts::windowGone() {
  profileLine_.windowGone();
  clients_.setObserver(nullptr);
}

}  // namespace zorvi
