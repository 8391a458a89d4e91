#include "console/win32/WindowDpi.h"

#include "console/DisplayScale.h"
#include "platform/win32/GdiHandles.h"
#include "console/win32/MainWindowLayout.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WideText.h"

namespace zorvi {
namespace {

// Looked up at run time: a direct import of GetDpiForWindow would keep the program from loading on
// a Windows that predates it.
using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);

GetDpiForWindowFunction getDpiForWindow() {
  static const auto function = [] {
    const HMODULE user32 = GetModuleHandleW(L"user32.dll");
    FARPROC found = user32 != nullptr ? GetProcAddress(user32, "GetDpiForWindow") : nullptr;
    return reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(found));
  }();
  return function;
}

int deviceDpi(HWND window) {
  const WindowDc dc(window);
  if (!dc) {
    logLastError("GetDC");
    return LAYOUT_DPI;
  }
  const int dpi = GetDeviceCaps(dc.get(), LOGPIXELSX);
  return dpi > 0 ? dpi : LAYOUT_DPI;
}

}  // namespace

int dpiOfWindow(HWND window) {
  if (const GetDpiForWindowFunction function = getDpiForWindow(); function != nullptr) {
    const UINT dpi = function(window);
    if (dpi > 0) {
      return static_cast<int>(dpi);
    }
  }
  return deviceDpi(window);
}

int systemDpi() { return deviceDpi(nullptr); }

UniqueFont createUiFont(int dpi) {
  // A face every Chinese Windows has; DEFAULT_CHARSET lets the system pick glyphs for any text.
  const std::wstring face = wideFromGbk(UI_FONT_FACE);
  return ownedOrLogged<UniqueFont>(
      "CreateFontW", CreateFontW(-scaledForDpi(UI_FONT_PIXELS, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                 DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, face.c_str()));
}

}  // namespace zorvi
