#pragma once
// The window's layout is given in pixels at 96 DPI (100 %). On a display of another scale every
// figure is multiplied by DPI / 96 and rounded to the nearest pixel, halves away from zero as
// Windows' MulDiv rounds, so that at 96 DPI every figure stays exactly what it is.

namespace zorvi {

inline constexpr int LAYOUT_DPI = 96;

// `value` (a position, size, width or font height at 96 DPI) at `dpi`; a dpi of 0 or less, which no
// display reports, is taken as 96.
constexpr int scaledForDpi(int value, int dpi) {
  if (dpi <= 0) {
    return value;
  }
  const long long product = static_cast<long long>(value) * dpi;
  const long long half = LAYOUT_DPI / 2;
  return static_cast<int>((product >= 0 ? product + half : product - half) / LAYOUT_DPI);
}

}  // namespace zorvi
