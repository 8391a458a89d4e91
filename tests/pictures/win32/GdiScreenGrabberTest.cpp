/*
 * Tests the GDI grabber on the primary screen: one grab's size against the system metrics, and the
 * colours under a top-most window that covers the screen and is painted in two colours in turn.
 * ColourCover keeps the colour in the window's user data, and its static window procedure reads it
 * back on every WM_PAINT. paint invalidates, updates and drains the message queue so the new
 * colour is drawn before the grab. The colour test polls until the centre matches, then checks the
 * centre and two pixels near opposite corners.
 */
#include "pictures/win32/GdiScreenGrabber.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "platform/win32/GdiHandles.h"
#include "platform/win32/Ownership.h"

namespace zorvi {
namespace {

struct Bgr {
  std::uint8_t blue;
  std::uint8_t green;
  std::uint8_t red;
  friend bool operator==(const Bgr&, const Bgr&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Bgr& c) {
    return out << "blue " << int{c.blue} << " green " << int{c.green} << " red " << int{c.red};
  }
};

Bgr pixelAt(const PixelImage& image, int x, int y) {
  const std::uint8_t* pixel = image.row(y) + static_cast<std::size_t>(x) * PIXEL_BYTES;
  // Pixels are stored blue, green, red, the same order as Bgr's fields.
  return {pixel[0], pixel[1], pixel[2]};
}

void pumpMessages() {
  MSG message;
  // Handles every message queued for this thread without waiting, so painting triggered by paint
  // or by the window's showing is done before returning.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// A borderless top-most window over the whole primary screen, painted in one colour.
class ColourCover {
 public:
  ColourCover() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &ColourCover::handle;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = CLASS_NAME;
    // A second ColourCover in the process would find the class already registered; the result is
    // ignored and the window is still made from that class.
    RegisterClassW(&windowClass);
    window_ = UniqueWindow(CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, CLASS_NAME, L"", WS_POPUP, 0, 0,
                                           GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                                           nullptr, GetModuleHandleW(nullptr), nullptr));
  }

  bool made() const { return static_cast<bool>(window_); }

  void paint(COLORREF colour) {
    // The static window procedure has no object, so the colour travels in the window's user data.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, static_cast<LONG_PTR>(colour));
    ShowWindow(window_.get(), SW_SHOWNOACTIVATE);
    InvalidateRect(window_.get(), nullptr, TRUE);
    UpdateWindow(window_.get());
    pumpMessages();
  }

 private:
  static constexpr const wchar_t* CLASS_NAME = L"ZorviGrabberTestCover";

  static LRESULT CALLBACK handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
      return 1;  // all of it is painted below
    }
    if (message == WM_PAINT) {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(window, &paint);
      const UniqueBrush brush(
          CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(window, GWLP_USERDATA))));
      RECT area{};
      GetClientRect(window, &area);
      FillRect(dc, &area, brush.get());
      EndPaint(window, &paint);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  UniqueWindow window_;
};

TEST(GdiScreenGrabber, GivesTheWholePrimaryScreen) {
  GdiScreenGrabber grabber;
  const std::optional<PixelImage> picture = grabber.grab();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(picture->height, GetSystemMetrics(SM_CYSCREEN));
  // Stride times height instead of width times four, so the check holds for any row padding the
  // grabber uses.
  EXPECT_EQ(picture->pixels.size(), picture->stride() * static_cast<std::size_t>(picture->height));
}

// Two colours in turn, through one grabber: the second grab reuses the section and must not
// show the first grab's pixels. Wine shows a window on the X server a moment after it is
// painted, so each colour is waited for (a few seconds at most) before it is checked.
TEST(GdiScreenGrabber, ReadsACoveringWindowsColourAtTheCentre) {
  ColourCover cover;
  ASSERT_TRUE(cover.made());
  GdiScreenGrabber grabber;
  for (const Bgr expected : {Bgr{0x30, 0xA0, 0xE0}, Bgr{0xC8, 0x50, 0x18}}) {
    cover.paint(RGB(expected.red, expected.green, expected.blue));
    std::optional<PixelImage> picture;
    // Up to 100 tries 50 ms apart, about five seconds, before the last picture is checked anyway.
    for (int attempt = 0; attempt < 100; ++attempt) {
      picture = grabber.grab();
      if (picture && pixelAt(*picture, picture->width / 2, picture->height / 2) == expected) {
        break;
      }
      Sleep(50);
      pumpMessages();
    }
    ASSERT_TRUE(picture);
    EXPECT_EQ(pixelAt(*picture, picture->width / 2, picture->height / 2), expected);
    // Pixels near two opposite corners show that the whole screen was read and not an offset or
    // partial area.
    EXPECT_EQ(pixelAt(*picture, 1, 1), expected);
    EXPECT_EQ(pixelAt(*picture, picture->width - 2, picture->height - 2), expected);
  }
}

}  // namespace
}  // namespace zorvi
