/*
 * Runs the enlarged view's top-level window. show() makes the window on first use, owned by the
 * room view and sized for the owner's DPI, and points it at a machine. showPicture() replaces the
 * picture only while a machine is shown, and close() hides the window rather than destroying it.
 * address_ being empty is the closed state: close() and WM_DESTROY clear it, and showPicture()
 * tests it. Messages reach handle() through ownerWindowProcedure, which gets this object as the
 * creation parameter.
 */
#include "console/win32/EnlargedPictureWindow.h"


#include "console/DisplayScale.h"
#include "console/win32/PicturePainting.h"
#include "console/win32/WindowDpi.h"
#include "platform/LoggedCall.h"
#include "platform/win32/WideText.h"

namespace zorvi {

namespace {

// The first size at 96 DPI: a 16:10 picture area of the enlarged view's width, plus the frame.
constexpr int ENLARGED_WIDTH = 1296;
// The frame's size at 96 DPI; show() scales both values with scaledForDpi for the owner's DPI.
constexpr int ENLARGED_HEIGHT = 840;

}  // namespace

EnlargedPictureWindow::~EnlargedPictureWindow() {
  if (window_) {
    // Cleared while window_ still holds the handle, since members are destroyed only after this
    // body runs.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

void EnlargedPictureWindow::show(HWND owner, const std::string& address, std::string_view title) {
  if (!window_) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring className = wideFromGbk(ENLARGED_WINDOW_CLASS_NAME);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &ownerWindowProcedure<EnlargedPictureWindow>;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = className.c_str();
    // A class registered by an earlier show() is reused rather than treated as an error.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      logLastError("RegisterClassExW");
      return;
    }
    const int dpi = dpiOfWindow(owner);
    // this is the creation parameter that links the window to handle(); on failure window_ stays
    // empty and the next show() tries again.
    window_ = ownedOrLogged<UniqueWindow>(
        "CreateWindowExW", CreateWindowExW(0, className.c_str(), L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                                           scaledForDpi(ENLARGED_WIDTH, dpi), scaledForDpi(ENLARGED_HEIGHT, dpi),
                                           owner, nullptr, instance, this));
    if (!window_) {
      return;
    }
  }
  address_ = address;
  // The earlier machine's picture is dropped, so it never appears under the new caption.
  picture_ = PixelImage{};
  SetWindowTextW(window_.get(), wideFromGbk(title).c_str());
  // TRUE erases the background, so the window shows black until the new machine's first picture
  // arrives.
  InvalidateRect(window_.get(), nullptr, TRUE);
  ShowWindow(window_.get(), SW_SHOWNORMAL);
  SetForegroundWindow(window_.get());
}

void EnlargedPictureWindow::showPicture(const PixelImage& picture) {
  // Pictures arriving while the window is closed or was never made are dropped.
  if (!window_ || address_.empty()) {
    return;
  }
  picture_ = picture;
  // No erase: paint() fills only the bands around the picture, which is what keeps it from
  // flickering.
  InvalidateRect(window_.get(), nullptr, FALSE);
}

void EnlargedPictureWindow::close() {
  address_.clear();
  picture_ = PixelImage{};
  if (window_) {
    ShowWindow(window_.get(), SW_HIDE);
  }
}

LRESULT EnlargedPictureWindow::handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      paint(window);
      return 0;
    case WM_SIZE:
      InvalidateRect(window, nullptr, TRUE);
      return 0;
    case WM_CLOSE:
      // Hidden, not destroyed: the next double-click shows it again.
      close();
      // closed_ runs only on this path, the operator's close, never from close() called by the
      // program.
      closed_();
      return 0;
    case WM_DESTROY:
      // Its owner, the room view, went: the handle is no longer ours to destroy.
      window_.release();
      // Together with the released handle, this makes showPicture() ignore pictures and makes the
      // next show() create a new window.
      address_.clear();
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void EnlargedPictureWindow::paint(HWND window) {
  PAINTSTRUCT paintStruct;
  const HDC dc = BeginPaint(window, &paintStruct);
  RECT client;
  GetClientRect(window, &client);
  // Where the picture lands inside the client area; the bands below cover the rest: full-width
  // strips above and below it, and side strips only beside it.
  const RECT drawn = fittedPictureRect(picture_, client);
  // Black around the picture, never over it, so that it does not flicker.
  const HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  const RECT bands[4] = {{client.left, client.top, client.right, drawn.top},
                         {client.left, drawn.bottom, client.right, client.bottom},
                         {client.left, drawn.top, drawn.left, drawn.bottom},
                         {drawn.right, drawn.top, client.right, drawn.bottom}};
  for (const RECT& band : bands) {
    FillRect(dc, &band, black);
  }
  // Drawn last, into the area the bands left untouched.
  paintPicture(dc, picture_, client);
  EndPaint(window, &paintStruct);
}

}  // namespace zorvi
