#include "console/win32/RoomViewWindow.h"

#include <algorithm>
#include <exception>
#include <exception>

#include "console/CollectionNames.h"
#include "console/DisplayScale.h"
#include "console/ShotNames.h"
#include "console/win32/MainWindowLayout.h"
#include "console/win32/PicturePainting.h"
#include "console/win32/WindowDpi.h"
#include "platform/LoggedCall.h"
#include "platform/win32/WideText.h"
#include "protocol/LocalClock.h"

namespace zorvi {

namespace {

constexpr int ID_COLLECT = 2001;
constexpr int ID_PROGRESS = 2002;
constexpr UINT_PTR REFRESH_TIMER = 1;
constexpr UINT REFRESH_MILLISECONDS = 250;
// First size and the toolbar's controls, at 96 DPI.
constexpr int ROOM_VIEW_WIDTH = 1280;
constexpr int ROOM_VIEW_HEIGHT = 800;
constexpr int BUTTON_WIDTH = 96;
constexpr int CONTROL_HEIGHT = 24;
constexpr int TICKED_FRAME = 3;
constexpr COLORREF CELL_BACKGROUND = RGB(32, 32, 32);
constexpr COLORREF TICKED_COLOUR = RGB(0, 170, 60);
constexpr COLORREF CAPTION_COLOUR = RGB(235, 235, 235);
constexpr COLORREF WARNING_COLOUR = RGB(255, 170, 40);

std::string_view stateText(PictureState state) {
  switch (state) {
    case PictureState::NoPictures:
      return TEXT_NO_PICTURE;
    case PictureState::Waiting:
      return TEXT_WAITING_PICTURE;
    case PictureState::Stale:
      return TEXT_STALE_PICTURE;
    case PictureState::Live:
      break;
  }
  return {};
}

}  // namespace

std::string wallCaption(const WallCell& cell) {
  std::string caption;
  if (cell.ticked) {
    caption += TEXT_TICKED_MARK;
    caption += ' ';
  }
  caption += cell.address;
  if (!cell.user.empty()) {
    caption += ' ';
    caption += cell.user;
  }
  if (const std::string_view state = stateText(cell.state); !state.empty()) {
    caption += "  (";
    caption += state;
    caption += ')';
  }
  return caption;
}

RoomViewWindow::RoomViewWindow(const ClientList& clients, RoomPictures& pictures,
                               std::function<std::string()> testDataFolder)
    : clients_(clients),
      pictures_(pictures),
      testDataFolder_(std::move(testDataFolder)),
      enlarged_([this] { pictures_.enlarge(""); }) {}

RoomViewWindow::~RoomViewWindow() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

bool RoomViewWindow::registerClasses(HINSTANCE instance) {
  const std::wstring viewClass = wideFromGbk(ROOM_VIEW_CLASS_NAME);
  const std::wstring cellClass = wideFromGbk(PICTURE_CELL_CLASS_NAME);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpfnWndProc = &ownerWindowProcedure<RoomViewWindow>;
  windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  windowClass.lpszClassName = viewClass.c_str();
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    logLastError("RegisterClassExW");
    return false;
  }
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = &RoomViewWindow::cellProcedure;
  windowClass.hbrBackground = nullptr;  // the cell paints all of itself
  windowClass.lpszClassName = cellClass.c_str();
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    logLastError("RegisterClassExW");
    return false;
  }
  return true;
}

bool RoomViewWindow::open() {
  if (window_ != nullptr) {
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    return true;
  }
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!registerClasses(instance)) {
    return false;
  }
  const int dpi = systemDpi();
  const std::wstring viewClass = wideFromGbk(ROOM_VIEW_CLASS_NAME);
  const HWND window = CreateWindowExW(0, viewClass.c_str(), wideFromGbk(ROOM_VIEW_TITLE).c_str(),
                                      WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                                      scaledForDpi(ROOM_VIEW_WIDTH, dpi), scaledForDpi(ROOM_VIEW_HEIGHT, dpi), nullptr,
                                      nullptr, instance, this);
  if (window == nullptr) {
    logLastError("CreateWindowExW");
    return false;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  return true;
}

void RoomViewWindow::close() {
  if (window_ != nullptr) {
    DestroyWindow(window_);
  }
}

void RoomViewWindow::showPicture(const std::string& address, PicturePurpose purpose, const PixelImage& picture) {
  if (purpose == PicturePurpose::Enlarged) {
    if (enlarged_.address() == address) {
      enlarged_.showPicture(picture);
    }
    return;
  }
  for (WallCell& cell : cells_) {
    if (cell.address == address) {
      cell.picture = picture;
      InvalidateRect(cell.window, nullptr, FALSE);
    }
  }
}

void RoomViewWindow::collectionProgress(std::size_t done, std::size_t total) {
  setProgressText(std::string(TEXT_COLLECTING) + std::to_string(done) + " / " + std::to_string(total));
}

void RoomViewWindow::collectionFinished(const CollectionResult& result) {
  std::string text = std::string(TEXT_COLLECTED) + std::to_string(result.saved) + std::string(TEXT_COLLECTED_TO) +
                     result.folder;
  if (!result.notSaved.empty()) {
    text += TEXT_NOT_COLLECTED;
    for (std::size_t index = 0; index < result.notSaved.size(); ++index) {
      text += (index == 0 ? "" : ", ") + result.notSaved[index];
    }
  }
  setProgressText(text);
  if (window_ != nullptr) {
    EnableWindow(GetDlgItem(window_, ID_COLLECT), TRUE);
  }
}

LRESULT CALLBACK RoomViewWindow::cellProcedure(HWND cell, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* self = reinterpret_cast<RoomViewWindow*>(GetWindowLongPtrW(GetParent(cell), GWLP_USERDATA));
  try {
    if (self != nullptr && message == WM_PAINT) {
      self->paintCell(cell);
      return 0;
    }
    if (self != nullptr && message == WM_LBUTTONDBLCLK) {
      self->enlarge(cell);
      return 0;
    }
  } catch (const std::exception& error) {
    logWindowMessageFailure("room view picture", message, error.what());
  } catch (...) {
    logWindowMessageFailure("room view picture", message, "an unknown exception");
  }
  return DefWindowProcW(cell, message, wParam, lParam);
}

LRESULT RoomViewWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE:
      window_ = window;
      return DefWindowProcW(window, message, wParam, lParam);
    case WM_CREATE:
      dpi_ = dpiOfWindow(window_);
      createToolbar();
      if (SetTimer(window_, REFRESH_TIMER, REFRESH_MILLISECONDS, nullptr) == 0) {
        logLastError("SetTimer");
      }
      refresh();
      return 0;
    case WM_TIMER:
      if (wParam == REFRESH_TIMER) {
        pictures_.tick(PictureClock::now());
        refresh();
      }
      return 0;
    case WM_SIZE:
      applyLayout();
      return 0;
    case WM_DPICHANGED: {
      dpi_ = LOWORD(wParam) > 0 ? LOWORD(wParam) : LAYOUT_DPI;
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      applyLayout();
      return 0;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == ID_COLLECT && HIWORD(wParam) == BN_CLICKED) {
        startCollection();
      }
      return 0;
    case WM_DESTROY:
      KillTimer(window_, REFRESH_TIMER);
      enlarged_.close();
      pictures_.enlarge("");
      pictures_.showWall(std::nullopt);
      // Nothing would tell the operator how it ended, nor move it past a machine that never answers.
      pictures_.stopCollecting();
      cells_.clear();
      wallSize_ = {};
      window_ = nullptr;
      return 0;
    default:
      return DefWindowProcW(window_, message, wParam, lParam);
  }
}

void RoomViewWindow::createToolbar() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  CreateWindowExW(0, L"BUTTON", wideFromGbk(TEXT_COLLECT_SCREENSHOTS).c_str(),
                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, window_,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_COLLECT)), instance, nullptr);
  CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX, 0, 0, 0, 0,
                  window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(ID_PROGRESS)), instance, nullptr);
  applyLayout();
}

void RoomViewWindow::applyLayout() {
  if (window_ == nullptr) {
    return;
  }
  const auto scaled = [this](int value) { return scaledForDpi(value, dpi_); };
  UniqueFont font = createUiFont(dpi_);
  RECT client;
  GetClientRect(window_, &client);
  const int gap = scaled(WALL_GAP);
  const int controlTop = (scaled(WALL_TOOLBAR_HEIGHT) - scaled(CONTROL_HEIGHT)) / 2;
  const HWND button = GetDlgItem(window_, ID_COLLECT);
  const HWND progress = GetDlgItem(window_, ID_PROGRESS);
  SetWindowPos(button, nullptr, gap, controlTop, scaled(BUTTON_WIDTH), scaled(CONTROL_HEIGHT), SWP_NOZORDER);
  const int progressLeft = 2 * gap + scaled(BUTTON_WIDTH);
  SetWindowPos(progress, nullptr, progressLeft, controlTop, std::max(1, static_cast<int>(client.right) - progressLeft - gap),
               scaled(CONTROL_HEIGHT), SWP_NOZORDER);
  SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  SendMessageW(progress, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
  font_ = std::move(font);

  const WallLayout layout = layOutWall(cells_.size(), client.right, client.bottom, dpi_);
  for (std::size_t index = 0; index < cells_.size(); ++index) {
    const WallRect& place = layout.cells[index];
    SetWindowPos(cells_[index].window, nullptr, place.left, place.top, place.width, place.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(cells_[index].window, nullptr, FALSE);
  }
  const FittedSize wanted{std::clamp(layout.pictureWidth, 1, 0xFFFF), std::clamp(layout.pictureHeight, 1, 0xFFFF)};
  if (!cells_.empty() && !(wanted == wallSize_)) {
    wallSize_ = wanted;
    pictures_.showWall(wallSize_);
  }
}

void RoomViewWindow::refresh() {
  if (window_ == nullptr) {
    return;
  }
  bool rowsChanged = cells_.size() != clients_.rowCount();
  const PictureClock::time_point now = PictureClock::now();
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring cellClass = wideFromGbk(PICTURE_CELL_CLASS_NAME);
  while (cells_.size() < clients_.rowCount()) {
    WallCell cell;
    cell.window = CreateWindowExW(0, cellClass.c_str(), L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_, nullptr,
                                  instance, nullptr);
    if (cell.window == nullptr) {
      logLastError("CreateWindowExW");
      break;
    }
    cells_.push_back(std::move(cell));
  }
  while (cells_.size() > clients_.rowCount()) {
    DestroyWindow(cells_.back().window);
    cells_.pop_back();
  }
  for (std::size_t index = 0; index < cells_.size(); ++index) {
    const ClientRow& row = clients_.row(index);
    WallCell& cell = cells_[index];
    WallCell wanted;
    wanted.address = row.cells[COLUMN_ADDRESS];
    wanted.user = row.cells[2];
    wanted.ticked = row.ticked;
    wanted.state = pictures_.state(wanted.address, now);
    if (wanted.address != cell.address) {
      cell.picture = PixelImage{};  // another machine moved into this place
      rowsChanged = true;
    }
    const std::string caption = wallCaption(wanted);
    if (caption != wallCaption(cell) || wanted.address != cell.address) {
      cell.address = wanted.address;
      cell.user = wanted.user;
      cell.ticked = wanted.ticked;
      cell.state = wanted.state;
      SetWindowTextW(cell.window, wideFromGbk(caption).c_str());
      InvalidateRect(cell.window, nullptr, FALSE);
    }
  }
  if (rowsChanged) {
    applyLayout();
  }
  if (cells_.empty() && wallSize_.width != 0) {
    wallSize_ = {};
    pictures_.showWall(std::nullopt);
  }
}

void RoomViewWindow::paintCell(HWND cellWindow) {
  PAINTSTRUCT paintStruct;
  const HDC dc = BeginPaint(cellWindow, &paintStruct);
  RECT client;
  GetClientRect(cellWindow, &client);
  const WallCell* cell = cellOf(cellWindow);
  const int caption = scaledForDpi(WALL_CAPTION_HEIGHT, dpi_);
  const RECT pictureArea{client.left, client.top, client.right, std::max(client.top, client.bottom - caption)};
  const RECT captionArea{client.left, pictureArea.bottom, client.right, client.bottom};

  // Everything but the picture itself is painted first, so the picture never flickers.
  const PixelImage empty;
  const PixelImage& picture = cell != nullptr && cell->state != PictureState::NoPictures ? cell->picture : empty;
  const RECT drawn = fittedPictureRect(picture, pictureArea);
  const UniqueBrush background = ownedOrLogged<UniqueBrush>("CreateSolidBrush", CreateSolidBrush(CELL_BACKGROUND));
  const RECT bands[5] = {{client.left, client.top, client.right, drawn.top},
                         {client.left, drawn.bottom, client.right, pictureArea.bottom},
                         {client.left, drawn.top, drawn.left, drawn.bottom},
                         {drawn.right, drawn.top, client.right, drawn.bottom},
                         captionArea};
  for (const RECT& band : bands) {
    FillRect(dc, &band, background.get());
  }
  paintPicture(dc, picture, pictureArea);
  if (cell == nullptr) {
    EndPaint(cellWindow, &paintStruct);
    return;
  }
  if (cell->ticked) {
    const UniqueBrush frame = ownedOrLogged<UniqueBrush>("CreateSolidBrush", CreateSolidBrush(TICKED_COLOUR));
    const int thickness = scaledForDpi(TICKED_FRAME, dpi_);
    const RECT edges[4] = {{client.left, client.top, client.right, client.top + thickness},
                           {client.left, client.bottom - thickness, client.right, client.bottom},
                           {client.left, client.top, client.left + thickness, client.bottom},
                           {client.right - thickness, client.top, client.right, client.bottom}};
    for (const RECT& edge : edges) {
      FillRect(dc, &edge, frame.get());
    }
  }
  const HGDIOBJ previousFont = SelectObject(dc, font_.get());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, cell->state == PictureState::Live ? CAPTION_COLOUR : WARNING_COLOUR);
  std::wstring text = wideFromGbk(wallCaption(*cell));
  RECT textArea = captionArea;
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &textArea,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  if (cell->state == PictureState::NoPictures) {
    const std::wstring word = wideFromGbk(TEXT_NO_PICTURE);
    RECT wordArea = pictureArea;
    DrawTextW(dc, word.c_str(), static_cast<int>(word.size()), &wordArea,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  SelectObject(dc, previousFont);
  EndPaint(cellWindow, &paintStruct);
}

void RoomViewWindow::enlarge(HWND cellWindow) {
  const WallCell* cell = cellOf(cellWindow);
  if (cell == nullptr || cell->state == PictureState::NoPictures) {
    return;
  }
  std::string title = std::string(ROOM_VIEW_TITLE) + " - " + cell->address;
  if (!cell->user.empty()) {
    title += ' ' + cell->user;
  }
  enlarged_.show(window_, cell->address, title);
  pictures_.enlarge(cell->address);
}

void RoomViewWindow::startCollection() {
  if (pictures_.collecting()) {
    return;
  }
  std::vector<CollectionTarget> targets;
  for (std::size_t index = 0; index < clients_.rowCount(); ++index) {
    const ClientRow& row = clients_.row(index);
    targets.push_back({row.cells[COLUMN_ADDRESS], collectedFileName(row.cells[COLUMN_ADDRESS], row.cells[2])});
  }
  if (targets.empty()) {
    setProgressText(TEXT_NO_MACHINES);
    return;
  }
  const std::string folder = testDataFolder_() + WINDOWS_PATH_SEPARATOR + collectionFolderName(readLocalClock().seconds);
  if (!pictures_.collect(folder, std::move(targets), WINDOWS_PATH_SEPARATOR)) {
    setProgressText(std::string(TEXT_COLLECT_FOLDER_FAILED) + folder);
    return;
  }
  if (pictures_.collecting()) {
    EnableWindow(GetDlgItem(window_, ID_COLLECT), FALSE);
  }
}

void RoomViewWindow::setProgressText(std::string_view text) {
  if (window_ != nullptr) {
    SetWindowTextW(GetDlgItem(window_, ID_PROGRESS), wideFromGbk(text).c_str());
  }
}

WallCell* RoomViewWindow::cellOf(HWND window) {
  const auto found =
      std::find_if(cells_.begin(), cells_.end(), [window](const WallCell& cell) { return cell.window == window; });
  return found == cells_.end() ? nullptr : &*found;
}

}  // namespace zorvi
