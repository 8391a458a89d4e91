#pragma once
// Where the room view puts each machine's picture: a grid that fills the window, with as many
// columns as make the pictures largest (at a screen's usual 16:9), each cell a picture above its
// caption. Pixels of the window's client area, at the window's DPI.

#include <cstddef>
#include <vector>

namespace zorvi {

struct WallRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WallRect&) const = default;
};

struct WallLayout {
  std::vector<WallRect> cells;  // one per machine, in list order, row by row
  int pictureWidth = 0;         // the largest picture a cell shows, above its caption
  int pictureHeight = 0;
};

// Figures at 96 DPI, scaled by the window.
inline constexpr int WALL_GAP = 6;
inline constexpr int WALL_CAPTION_HEIGHT = 20;
inline constexpr int WALL_TOOLBAR_HEIGHT = 36;  // the row of the collect button and its progress

// The grid for `machines` cells in the area below the toolbar of a `width` x `height` client area.
// Cells are never smaller than one pixel of picture; no cells for no machines.
WallLayout layOutWall(std::size_t machines, int width, int height, int dpi);

}  // namespace zorvi
