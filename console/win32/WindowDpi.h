#pragma once
// The scale of the display a window is on, in dots per inch (96 at 100 %, 144 at 150 %).

#include <windows.h>

namespace zorvi {

// The DPI of the monitor `window` is on (GetDpiForWindow, Windows 10 1607 and later), or the
// system DPI on an older Windows. Never 0.
int dpiOfWindow(HWND window);

// The system DPI: the scale of the primary display when the program started.
int systemDpi();

}  // namespace zorvi
