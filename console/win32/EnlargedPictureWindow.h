#pragma once
// One machine's screen, larger: opened by a double-click on its picture in the room view, showing
// its live picture (up to ENLARGED_MAX_SIZE) until the operator closes it. The room view owns it
// and keeps running beside it. GUI thread only.

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>

#include "pictures/PixelImage.h"
#include "platform/win32/Ownership.h"
#include "platform/win32/WindowProcedure.h"

namespace zorvi {

inline constexpr std::string_view ENLARGED_WINDOW_CLASS_NAME = "ZorviSyncEnlargedPicture";

class EnlargedPictureWindow {
 public:
  // `closed` runs when the operator closes the window (not when the program does).
  explicit EnlargedPictureWindow(std::function<void()> closed) : closed_(std::move(closed)) {}
  ~EnlargedPictureWindow();

  EnlargedPictureWindow(const EnlargedPictureWindow&) = delete;
  EnlargedPictureWindow& operator=(const EnlargedPictureWindow&) = delete;

  // Shows the machine at `address` (the window is made on first use, owned by `owner`); `title`
  // is the window's caption. An earlier machine's picture goes.
  void show(HWND owner, const std::string& address, std::string_view title);
  void showPicture(const PixelImage& picture);
  // The machine shown, empty while closed.
  const std::string& address() const { return address_; }
  void close();

 private:
  template <class Owner>
  friend LRESULT CALLBACK ownerWindowProcedure(HWND, UINT, WPARAM, LPARAM) noexcept;
  static constexpr std::string_view WINDOW_NAME = "enlarged picture";
  LRESULT handle(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  void paint(HWND window);

  const std::function<void()> closed_;
  UniqueWindow window_;
  std::string address_;
  PixelImage picture_;
};

}  // namespace zorvi
