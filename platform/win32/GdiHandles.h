#pragma once
// Ownership of GDI objects, in the shape of the rest of the kit (platform/Owned.h): a device
// context or object the program creates is deleted when its owner goes; a window's device context
// is released, and a selection into a device context undone, the same way.

#include <windows.h>

#include "platform/Owned.h"

namespace zorvi {

// A device context the program created (CreateDCW, CreateCompatibleDC).
struct CreatedDc : NullMeansNone<HDC> {
  static void close(HDC dc) { DeleteDC(dc); }
};
using UniqueDc = Owned<CreatedDc>;

// A GDI object the program created; deleted once no device context has it selected.
template <class Object>
struct CreatedGdiObject : NullMeansNone<Object> {
  static void close(Object object) { DeleteObject(object); }
};
using UniqueBitmap = Owned<CreatedGdiObject<HBITMAP>>;
using UniqueFont = Owned<CreatedGdiObject<HFONT>>;
using UniqueBrush = Owned<CreatedGdiObject<HBRUSH>>;

// A window's device context (GetDC, null for the screen's), released when this goes; check it
// before use.
class WindowDc {
 public:
  explicit WindowDc(HWND window) : window_(window), dc_(GetDC(window)) {}
  ~WindowDc() {
    if (dc_ != nullptr) {
      ReleaseDC(window_, dc_);
    }
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;

  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HWND window_;
  HDC dc_;
};

class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(SelectObject(dc, object)) {}
  ~SelectedObject() { SelectObject(dc_, previous_); }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;

 private:
  HDC dc_;
  HGDIOBJ previous_;
};

// A palette selected into a device context and realised there; the previous one comes back.
class RealizedPalette {
 public:
  RealizedPalette(HDC dc, HPALETTE palette) : dc_(dc), previous_(SelectPalette(dc, palette, FALSE)) {
    RealizePalette(dc);
  }
  ~RealizedPalette() { SelectPalette(dc_, previous_, FALSE); }
  RealizedPalette(const RealizedPalette&) = delete;
  RealizedPalette& operator=(const RealizedPalette&) = delete;

 private:
  HDC dc_;
  HPALETTE previous_;
};

}  // namespace zorvi
