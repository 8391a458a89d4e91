/*
 * Builds and runs the console's main window. create() registers the class and creates the window.
 * Its WM_CREATE makes the status bar, the controls of MAIN_WINDOW_CONTROLS and the client list's
 * columns, then resizes the window for the DPI of the monitor it is on. applyLayout() scales every
 * layout place to dpi_ and hands the controls a fresh font, both at creation and on WM_DPICHANGED.
 * User actions leave through events_ (button clicks, ticked rows, closing), while the setters and
 * row methods let the rest of the program change what is shown; every text is converted between
 * GBK and wide text here.
 */
#include "console/win32/MainWindow.h"

#include <commctrl.h>

#include <cstring>
#include <string>
#include <utility>

#include "console/win32/WindowDpi.h"
#include "platform/win32/LastError.h"
#include "platform/win32/Ownership.h"
#include "platform/win32/TaskModalPrompt.h"
#include "platform/win32/WideText.h"

namespace zorvi {
namespace {

constexpr wchar_t WINDOW_CLASS[] = L"ZorviSyncMainWindow";

// The buffer holds the reported length plus the terminator, then is cut to the count
// GetWindowTextW copied, so the string never ends in a NUL.
std::wstring windowText(HWND control) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

// Puts one clipboard format in a movable global block; the clipboard owns it on success.
bool putOnClipboard(UINT format, const void* bytes, std::size_t size) {
  // Movable, since SetClipboardData is handed the handle; on every early return below, block still
  // owns the memory.
  UniqueGlobalMemory block = ownedOrLogged<UniqueGlobalMemory>("GlobalAlloc", GlobalAlloc(GMEM_MOVEABLE, size));
  if (!block) {
    return false;
  }
  void* target = GlobalLock(block.get());
  if (target == nullptr) {
    logLastError("GlobalLock");
    return false;
  }
  // size comes from the callers and already includes the terminating NUL.
  std::memcpy(target, bytes, size);
  GlobalUnlock(block.get());
  if (SetClipboardData(format, block.get()) == nullptr) {
    logLastError("SetClipboardData");
    return false;
  }
  block.release();  // the clipboard owns it now
  return true;
}

}  // namespace

MainWindow::MainWindow(bool keyedRoom) : keyedRoom_(keyedRoom) {}

MainWindow::~MainWindow() = default;

bool MainWindow::create(HINSTANCE instance) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = &ownerWindowProcedure<MainWindow>;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = WINDOW_CLASS;
  // An already registered class counts as a failure too, so create() succeeds at most once per
  // process.
  if (RegisterClassExW(&windowClass) == 0) {
    logLastError("RegisterClassExW");
    return false;
  }
  const std::wstring title = wideFromGbk(MAIN_WINDOW_TITLE);
  // The first size follows the primary display's scale; creating the controls corrects it when the
  // window lands on a monitor of another scale.
  const int dpi = systemDpi();
  // this is the creation parameter; WM_NCCREATE and WM_CREATE are handled inside this call, so
  // window_ and the controls exist once it returns.
  const HWND window = CreateWindowExW(0, WINDOW_CLASS, title.c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                                      CW_USEDEFAULT, CW_USEDEFAULT, scaledForDpi(MAIN_WINDOW_WIDTH, dpi),
                                      scaledForDpi(MAIN_WINDOW_HEIGHT, dpi), nullptr, nullptr, instance, this);
  if (window == nullptr) {
    logLastError("CreateWindowExW");
  }
  return window != nullptr;
}

void MainWindow::show(int showCommand) {
  // Paints at once instead of waiting for a queued WM_PAINT.
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

LRESULT MainWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    // window_ is set on the first message handled, so that createControls() and every later
    // handler can use it during CreateWindowExW.
    case WM_NCCREATE:
      window_ = window;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CREATE:
      createControls();
      return 0;
    case WM_COMMAND:
      // LOWORD is the control's id, HIWORD the notification code, such as STN_DBLCLK or
      // BN_CLICKED.
      onCommand(LOWORD(wParam), HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      // Notifications from any other control are ignored.
      if (header->idFrom == ID_CLIENT_LIST) {
        onListNotify(*header, lParam);
      }
      return 0;
    }
    case WM_DPICHANGED:
      // LOWORD of wParam is the new DPI; lParam points at the rectangle Windows suggests for that
      // scale.
      onDpiChanged(LOWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_CTLCOLORSTATIC: {
      // The labels are transparent: their text is drawn straight on the window's background.
      const auto dc = reinterpret_cast<HDC>(wParam);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      // The returned brush fills behind the label in the same colour as the class background.
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
      // closing() runs before DestroyWindow, while the controls can still be read.
      if (events_ != nullptr) {
        events_->closing();
      }
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      if (events_ != nullptr) {
        events_->windowGone();
        // Cleared so that no event reaches the receiver after windowGone().
        events_ = nullptr;
      }
      // Ends the message loop: the main window going ends the program.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void MainWindow::createControls() {
  // The instance the window was created with, read back from the window.
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window_, GWLP_HINSTANCE));
  // The status bar keeps the place of the layout instead of docking itself to the bottom edge.
  const HWND statusBar =
      CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN,
                      STATUS_BAR_PLACE.left, STATUS_BAR_PLACE.top, STATUS_BAR_PLACE.width, STATUS_BAR_PLACE.height,
                      window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_STATUS_BAR)), instance, nullptr);
  // Panes are set before their texts: pane 0 is the credit, pane 1 the version, and pane 2 exists
  // only for a keyed room.
  setStatusPanes();
  SendMessageW(statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(wideFromGbk(STATUS_CREDIT).c_str()));
  SendMessageW(statusBar, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(wideFromGbk(STATUS_VERSION).c_str()));
  if (keyedRoom_) {
    SendMessageW(statusBar, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(wideFromGbk(STATUS_KEYED_ROOM).c_str()));
  }

  // Each control's class and style follow its kind; labels get SS_NOTIFY so that a double-click
  // arrives as STN_DBLCLK. These positions are the unscaled layout values, which applyLayout()
  // scales at the end.
  for (const ControlPlace& place : MAIN_WINDOW_CONTROLS) {
    const wchar_t* windowClass = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    switch (place.kind) {
      case ControlKind::Label:
        style |= SS_LEFT | SS_CENTERIMAGE | SS_NOTIFY | SS_NOPREFIX;
        break;
      case ControlKind::Button:
        windowClass = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
      case ControlKind::Edit:
        windowClass = L"EDIT";
        style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
        exStyle = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::List:
        windowClass = WC_LISTVIEWW;
        style |= WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
        exStyle = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::StatusBar:
        windowClass = STATUSCLASSNAMEW;
        break;
    }
    // The handle is not kept; each control is later found by its id through control().
    CreateWindowExW(exStyle, windowClass, wideFromGbk(place.text).c_str(), style, place.left, place.top,
                    place.width, place.height, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(place.id)),
                    instance, nullptr);
  }
  // The key-state label sits over the status bar's right end.
  SetWindowPos(control(ID_KEY_STATE_LABEL), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

  const HWND list = control(ID_CLIENT_LIST);
  // Check boxes give every row the state image whose changes onListNotify reports as ticks.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  for (std::size_t column = 0; column < CLIENT_LIST_COLUMN_COUNT; ++column) {
    std::wstring heading = wideFromGbk(CLIENT_LIST_COLUMNS[column]);
    LVCOLUMNW description{};
    description.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    description.pszText = heading.data();
    description.cx = CLIENT_LIST_COLUMN_WIDTHS[column];
    description.iSubItem = static_cast<int>(column);
    // Widths are unscaled here; applyLayout() scales them to dpi_.
    SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&description));
  }

  // The DPI of the monitor the window landed on, which may differ from the systemDpi() used for
  // the first size.
  dpi_ = dpiOfWindow(window_);
  SetWindowPos(window_, nullptr, 0, 0, scaledForDpi(MAIN_WINDOW_WIDTH, dpi_), scaledForDpi(MAIN_WINDOW_HEIGHT, dpi_),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  applyLayout();
}

void MainWindow::setStatusPanes() {
  // Pane edges are right ends in pixels, and -1 stretches the last pane to the bar's end. Without
  // a keyed room there are two panes, credit and version; with one there are three.
  const int creditEdge = scaledForDpi(STATUS_CREDIT_PANE_WIDTH, dpi_);
  if (!keyedRoom_) {
    const int paneEdges[2] = {creditEdge, -1};
    SendMessageW(control(ID_STATUS_BAR), SB_SETPARTS, 2, reinterpret_cast<LPARAM>(paneEdges));
    return;
  }
  const int paneEdges[3] = {creditEdge, creditEdge + scaledForDpi(STATUS_VERSION_PANE_WIDTH, dpi_), -1};
  SendMessageW(control(ID_STATUS_BAR), SB_SETPARTS, 3, reinterpret_cast<LPARAM>(paneEdges));
}

void MainWindow::applyLayout() {
  const auto scaled = [this](int value) { return scaledForDpi(value, dpi_); };
  // The new font is made before font_ gives up the old one, so no control is ever left holding a
  // deleted font.
  UniqueFont font = createUiFont(dpi_);
  const auto place = [&](const ControlPlace& where) {
    const HWND child = control(where.id);
    SetWindowPos(child, nullptr, scaled(where.left), scaled(where.top), scaled(where.width), scaled(where.height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // TRUE redraws the control in the new font at once.
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  };
  place(STATUS_BAR_PLACE);
  for (const ControlPlace& where : MAIN_WINDOW_CONTROLS) {
    place(where);
  }
  // Pane edges are pixels, so they are recomputed for the new DPI too.
  setStatusPanes();
  for (std::size_t column = 0; column < CLIENT_LIST_COLUMN_COUNT; ++column) {
    // Column widths are pixels too and are rescaled the same way.
    SendMessageW(control(ID_CLIENT_LIST), LVM_SETCOLUMNWIDTH, column, scaled(CLIENT_LIST_COLUMN_WIDTHS[column]));
  }
  // The controls hold the new font now; the old one can go.
  font_ = std::move(font);
}

void MainWindow::onDpiChanged(int dpi, const RECT& suggested) {
  // A zero or negative DPI falls back to LAYOUT_DPI, so scaling always has a positive DPI.
  dpi_ = dpi > 0 ? dpi : LAYOUT_DPI;
  // Takes the rectangle Windows suggests, so the window's size follows the new scale before the
  // controls are placed.
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  applyLayout();
}

void MainWindow::onCommand(int id, int code) {
  // A double-click on the profile label copies its line and goes no further.
  if (id == ID_PROFILE_LABEL && code == STN_DBLCLK) {
    copyProfileLine();
    return;
  }
  // Only button clicks reach events_; other notifications, such as edit changes, are dropped.
  if (code == BN_CLICKED && events_ != nullptr) {
    events_->buttonClicked(static_cast<ControlId>(id));
  }
}

void MainWindow::onListNotify(const NMHDR& header, LPARAM lParam) {
  if (header.code != LVN_ITEMCHANGED || events_ == nullptr) {
    return;
  }
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
  // Only changes of the state image count: selection and focus changes also arrive as
  // LVN_ITEMCHANGED, and an iItem of -1 stands for all items.
  if ((change->uChanged & LVIF_STATE) == 0 || change->iItem < 0 ||
      ((change->uOldState ^ change->uNewState) & LVIS_STATEIMAGEMASK) == 0) {
    return;
  }
  // State image 2 is the ticked box, 1 the empty one.
  const bool ticked = ((change->uNewState & LVIS_STATEIMAGEMASK) >> 12) == 2;
  events_->rowTicked(static_cast<std::size_t>(change->iItem), ticked);
}

void MainWindow::copyProfileLine() {
  const std::wstring wide = windowText(control(ID_PROFILE_LABEL));
  // The GBK form goes on the clipboard as CF_TEXT, beside the wide form as CF_UNICODETEXT.
  const std::string gbk = gbkFromWide(wide);
  bool copied = false;
  {
    // No owner window; the braces end the clipboard's scope before the message box appears.
    const OpenedClipboard clipboard(nullptr);
    if (!clipboard.isOpen()) {
      logLastError("OpenClipboard");
      return;
    }
    // Clears earlier contents, so the formats set below are the only ones on the clipboard.
    EmptyClipboard();
    // Sizes count the terminating NUL: a 5-character ASCII line takes 6 bytes as GBK and 12 as
    // wide text. If CF_TEXT fails, CF_UNICODETEXT is not tried.
    copied = putOnClipboard(CF_TEXT, gbk.c_str(), gbk.size() + 1) &&
             putOnClipboard(CF_UNICODETEXT, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
  }
  if (copied) {
    // The confirmation shows only when both formats went on the clipboard.
    boxes_.showMessage(TEXT_PROFILE_COPIED, {}, MessageIcon::None);
  }
}

void MainWindow::setConnectionStatus(std::string_view text) {
  SetWindowTextW(control(ID_CONNECTION_LABEL), wideFromGbk(text).c_str());
}

void MainWindow::setMessageText(std::string_view text) {
  SetWindowTextW(control(ID_MESSAGE_EDIT), wideFromGbk(text).c_str());
}

std::string MainWindow::connectionStatus() const {
  return gbkFromWide(windowText(control(ID_CONNECTION_LABEL)));
}

std::string MainWindow::messageText() const { return gbkFromWide(windowText(control(ID_MESSAGE_EDIT))); }

void MainWindow::showMessageBox(std::string_view text) { boxes_.showMessage(text, {}, MessageIcon::None); }

void MainWindow::scanStarted() {
  // While control is on, a new scan leaves the buttons as they are.
  if (events_ != nullptr && events_->controlOn()) {
    return;  // the buttons keep saying that control is on, since it is
  }
  EnableWindow(control(ID_EXPORT), TRUE);
  EnableWindow(control(ID_TAKE_CONTROL), TRUE);
  EnableWindow(control(ID_RELEASE_CONTROL), FALSE);
}

void MainWindow::showKeyState(std::string_view keyState) {
  SetWindowTextW(control(ID_KEY_STATE_LABEL), wideFromGbk(keyState).c_str());
}

void MainWindow::setButtonEnabled(ControlButton button, bool enabled) {
  // ID_EXPORT is only a starting value; every enumerator sets its own id.
  ControlId id = ID_EXPORT;
  switch (button) {
    case ControlButton::TakeControl:
      id = ID_TAKE_CONTROL;
      break;
    case ControlButton::ReleaseControl:
      id = ID_RELEASE_CONTROL;
      break;
    case ControlButton::ExportToExcel:
      id = ID_EXPORT;
      break;
  }
  EnableWindow(control(id), enabled ? TRUE : FALSE);
}

void MainWindow::rowAppended(std::size_t index, const ClientRow& row) { showRow(index, row, true); }

void MainWindow::rowChanged(std::size_t index, const ClientRow& row) { showRow(index, row, false); }

void MainWindow::rowRemoved(std::size_t index) {
  // The list moves each later row up by one, so the caller's indexes must shift the same way.
  SendMessageW(control(ID_CLIENT_LIST), LVM_DELETEITEM, index, 0);
}

void MainWindow::showRow(std::size_t index, const ClientRow& row, bool insert) {
  const HWND list = control(ID_CLIENT_LIST);
  for (std::size_t column = 0; column < CLIENT_LIST_COLUMN_COUNT; ++column) {
    // cells is read at every column index below CLIENT_LIST_COLUMN_COUNT.
    std::wstring text = wideFromGbk(row.cells[column]);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(index);
    item.iSubItem = static_cast<int>(column);
    item.pszText = text.data();
    // Column 0 inserts the row at index; the other columns set sub-item texts on that row.
    if (insert && column == 0) {
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    } else {
      SendMessageW(list, LVM_SETITEMTEXTW, index, reinterpret_cast<LPARAM>(&item));
    }
  }
  // The tick is set after the texts, as state image 2 (ticked) or 1 (empty). When the state
  // changes, the list sends LVN_ITEMCHANGED, which onListNotify passes on as rowTicked.
  LVITEMW state{};
  state.stateMask = LVIS_STATEIMAGEMASK;
  state.state = INDEXTOSTATEIMAGEMASK(row.ticked ? 2 : 1);
  SendMessageW(list, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&state));
}

}  // namespace zorvi
