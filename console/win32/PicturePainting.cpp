#include "console/win32/PicturePainting.h"

#include <algorithm>

#include "pictures/AreaScaling.h"
#include "platform/Log.h"

namespace zorvi {

RECT fittedPictureRect(const PixelImage& picture, const RECT& area) {
  const int areaWidth = area.right - area.left;
  const int areaHeight = area.bottom - area.top;
  if (picture.empty() || areaWidth <= 0 || areaHeight <= 0) {
    return {area.left, area.top, area.left, area.top};
  }
  // Fitted as when scaling, but a small picture may also be drawn larger.
  FittedSize size;
  if (static_cast<long long>(picture.width) * areaHeight >= static_cast<long long>(picture.height) * areaWidth) {
    size = {areaWidth, std::max(1, static_cast<int>(static_cast<long long>(picture.height) * areaWidth / picture.width))};
  } else {
    size = {std::max(1, static_cast<int>(static_cast<long long>(picture.width) * areaHeight / picture.height)), areaHeight};
  }
  const int left = area.left + (areaWidth - size.width) / 2;
  const int top = area.top + (areaHeight - size.height) / 2;
  return {left, top, left + size.width, top + size.height};
}

void paintPicture(HDC dc, const PixelImage& picture, const RECT& area) {
  const RECT target = fittedPictureRect(picture, area);
  if (target.right <= target.left || target.bottom <= target.top) {
    return;
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = picture.width;
  info.bmiHeader.biHeight = -picture.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const int previousMode = SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);  // HALFTONE asks for it after the mode is set
  if (StretchDIBits(dc, target.left, target.top, target.right - target.left, target.bottom - target.top, 0, 0,
                    picture.width, picture.height, picture.pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY) == 0) {
    logEvent("window", "a picture could not be drawn (StretchDIBits failed)");
  }
  SetStretchBltMode(dc, previousMode);
}

}  // namespace zorvi
