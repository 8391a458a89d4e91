// Puts the desktop scene on the X display of $DISPLAY (a 1920 x 1080 Xvfb of depth 24, started with
// -noreset) as its root window's background, where it stays after this ends: the screen that the
// Windows timing programs grab under Wine shows what the native benchmarks' screens show.

#include <cstdio>

#include "benchmarks/pictures/linux/DesktopScene.h"

int main() {
  const auto scene = zorvi::bench::DesktopScene::open({});
  if (!scene) {
    std::fprintf(stderr, "no 1920 x 1080 TrueColor display of depth 24 at $DISPLAY\n");
    return 1;
  }
  scene->show(0);
  return 0;
}
