/*
 * Places one cell per machine in a grid below the toolbar, every figure scaled for the display's
 * DPI. Every column count is tried, and the one giving the widest 16:9 picture is kept. Cells are
 * then filled left to right, row by row, with gaps between them and around the edges.
 */
#include "console/RoomWallLayout.h"

#include <algorithm>

#include "console/DisplayScale.h"

namespace zorvi {

namespace {

constexpr int ASPECT_WIDTH = 16;
constexpr int ASPECT_HEIGHT = 9;

}  // namespace

WallLayout layOutWall(std::size_t machines, int width, int height, int dpi) {
  WallLayout layout;
  if (machines == 0) {
    return layout;
  }
  const int gap = scaledForDpi(WALL_GAP, dpi);
  const int caption = scaledForDpi(WALL_CAPTION_HEIGHT, dpi);
  const int top = scaledForDpi(WALL_TOOLBAR_HEIGHT, dpi);
  const int count = static_cast<int>(machines);
  const int areaHeight = std::max(0, height - top);

  int bestColumns = 1;
  int bestPictureWidth = -1;
  // With gap 10, caption 20, width 1000, area 600 and 4 machines: 1 column gives min(980,
  // 117*16/9) = 208, 2 columns give min(485, 265*16/9) = 471, 3 give 320 and 4 give 237, so 2
  // columns win.
  for (int columns = 1; columns <= count; ++columns) {
    const int rows = (count + columns - 1) / columns;
    const int cellWidth = (width - gap * (columns + 1)) / columns;
    const int cellHeight = (areaHeight - gap * (rows + 1)) / rows;
    const int pictureWidth = std::min(cellWidth, (cellHeight - caption) * ASPECT_WIDTH / ASPECT_HEIGHT);
    // Strictly greater, so on a tie the fewest columns are kept.
    if (pictureWidth > bestPictureWidth) {
      bestPictureWidth = pictureWidth;
      bestColumns = columns;
    }
  }
  const int columns = bestColumns;
  const int rows = (count + columns - 1) / columns;
  // The clamps keep a cell at least 1 wide and its picture at least 1 high when the window is too
  // small. The picture takes the whole cell width; the 16:9 ratio only chooses the grid.
  const int cellWidth = std::max(1, (width - gap * (columns + 1)) / columns);
  const int cellHeight = std::max(caption + 1, (areaHeight - gap * (rows + 1)) / rows);
  layout.pictureWidth = cellWidth;
  layout.pictureHeight = cellHeight - caption;
  for (int index = 0; index < count; ++index) {
    const int column = index % columns;
    const int row = index / columns;
    layout.cells.push_back(
        {gap + column * (cellWidth + gap), top + gap + row * (cellHeight + gap), cellWidth, cellHeight});
  }
  return layout;
}

}  // namespace zorvi
