#pragma once
// The scale of the display a window is on, in dots per inch (96 at 100 %, 144 at 150 %).

#include <windows.h>

#include "platform/win32/GdiHandles.h"

namespace zorvi {

// The DPI of the monitor `window` is on (GetDpiForWindow, Windows 10 1607 and later), or the
// system DPI on an older Windows. Never 0.
int dpiOfWindow(HWND window);

// The system DPI: the scale of the primary display when the program started.
int systemDpi();

// The windows' font at `dpi`: UI_FONT_FACE, UI_FONT_PIXELS high at 96 DPI and scaled. Nothing
// (logged) when it cannot be made.
UniqueFont createUiFont(int dpi);

}  // namespace zorvi
