#include "pictures/win32/GdiScreenGrabber.h"

#include "platform/Log.h"
#include "platform/win32/LastError.h"

namespace zorvi {

std::optional<PixelImage> GdiScreenGrabber::grab() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) {
    if (failures_.failed()) {
      logEvent("pictures", "the primary screen has no size");
    }
    return std::nullopt;
  }
  const WindowDc screen(nullptr);
  if (!screen) {
    failed("GetDC(screen)");
    return std::nullopt;
  }
  if (!readyFor(screen.get(), width, height)) {
    return std::nullopt;
  }
  {
    const SelectedObject selected(memory_.get(), section_.get());
    // CAPTUREBLT: layered windows (tooltips, notifications) are part of the screen the user sees.
    if (!BitBlt(memory_.get(), 0, 0, width, height, screen.get(), 0, 0, SRCCOPY | CAPTUREBLT)) {
      failed("BitBlt");
      return std::nullopt;
    }
  }
  // The section's bits are read directly: GDI's queued drawing into them must be done first.
  GdiFlush();
  PixelImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(sectionBits_, sectionBits_ + image.stride() * static_cast<std::size_t>(height));
  failures_.succeeded();
  return image;
}

bool GdiScreenGrabber::readyFor(HDC screen, int width, int height) {
  if (section_ && width == width_ && height == height_) {
    return true;
  }
  section_.reset();
  sectionBits_ = nullptr;
  if (!memory_) {
    memory_ = UniqueDc(CreateCompatibleDC(screen));
    if (!memory_) {
      failed("CreateCompatibleDC");
      return false;
    }
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: top-down rows, as the picture keeps them
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  section_ = UniqueBitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!section_) {
    failed("CreateDIBSection");
    return false;
  }
  sectionBits_ = static_cast<const std::uint8_t*>(bits);
  width_ = width;
  height_ = height;
  return true;
}

void GdiScreenGrabber::failed(std::string_view call) {
  if (failures_.failed()) {
    logLastError(call);
  }
}

}  // namespace zorvi
