// The room view's grid: it fills the window, picks the columns that make pictures largest, keeps
// every cell inside the window and apart from the others, and follows the display's scale.

#include <gtest/gtest.h>

#include "console/RoomWallLayout.h"

namespace zorvi {
namespace {

bool overlap(const WallRect& a, const WallRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

struct WallCase {
  std::size_t machines;
  int width, height, dpi;
  int expectedColumns;
};

TEST(RoomWallLayout, CellsFillTheWindowWithoutOverlapInTheBestNumberOfColumns) {
  const WallCase cases[] = {
      {1, 1280, 800, 96, 1},
      {3, 1280, 800, 96, 2},    // two over one beats three in a row for 16:9 pictures here
      {3, 1900, 500, 96, 3},    // a wide, low window puts them side by side
      {30, 1920, 1040, 96, 6},
      {30, 1920, 1040, 144, 6},  // 150 %: the same grid, thicker gaps and captions
      {8, 600, 1800, 96, 1},     // a tall window: one column
  };
  for (const WallCase& wall : cases) {
    const WallLayout layout = layOutWall(wall.machines, wall.width, wall.height, wall.dpi);
    ASSERT_EQ(layout.cells.size(), wall.machines);
    int columns = 0;
    while (columns < static_cast<int>(layout.cells.size()) && layout.cells[columns].top == layout.cells[0].top) {
      ++columns;
    }
    EXPECT_EQ(columns, wall.expectedColumns) << wall.machines << " in " << wall.width << "x" << wall.height;
    for (std::size_t index = 0; index < layout.cells.size(); ++index) {
      const WallRect& cell = layout.cells[index];
      EXPECT_GE(cell.left, 0);
      EXPECT_GE(cell.top, WALL_TOOLBAR_HEIGHT * wall.dpi / 96) << "below the toolbar";
      EXPECT_LE(cell.left + cell.width, wall.width);
      EXPECT_LE(cell.top + cell.height, wall.height);
      for (std::size_t other = index + 1; other < layout.cells.size(); ++other) {
        EXPECT_FALSE(overlap(cell, layout.cells[other])) << index << " and " << other;
      }
    }
    EXPECT_GT(layout.pictureWidth, 0);
    EXPECT_GT(layout.pictureHeight, 0);
    EXPECT_EQ(layout.pictureHeight + (WALL_CAPTION_HEIGHT * wall.dpi + 48) / 96, layout.cells[0].height);
  }
}

TEST(RoomWallLayout, NoMachinesNoCellsAndATinyWindowStillGivesCells) {
  EXPECT_TRUE(layOutWall(0, 1280, 800, 96).cells.empty());
  const WallLayout tiny = layOutWall(4, 20, 30, 96);
  ASSERT_EQ(tiny.cells.size(), 4u);
  EXPECT_GE(tiny.pictureWidth, 1);
  EXPECT_GE(tiny.pictureHeight, 1);
}

}  // namespace
}  // namespace zorvi
