/*
 * Starts a private Xvfb at the desktop scene's size with 24-bit depth, then opens both the scene
 * and the X11 grabber on its display. For each frame it scrolls the scene and grabs the screen.
 * Any failure records its reason in `failure` and returns nothing, dropping frames already
 * grabbed.
 */
#include "benchmarks/pictures/linux/ScreenFrames.h"

#include <memory>

#include "benchmarks/pictures/linux/DesktopScene.h"
#include "pictures/linux/X11ScreenGrabber.h"
#include "tests/input/linux/PrivateXvfb.h"

namespace zorvi::bench {

std::optional<std::vector<PixelImage>> grabbedFrames(int count, std::string& failure) {
  const test::PrivateXvfb xvfb({DESKTOP_WIDTH, DESKTOP_HEIGHT, 24});
  if (!xvfb.running()) {
    failure = "Xvfb: " + xvfb.failure();
    return std::nullopt;
  }
  // The scene and the grabber both need the private display, so both take its name.
  const std::unique_ptr<DesktopScene> scene = DesktopScene::open(xvfb.displayName());
  const std::unique_ptr<X11ScreenGrabber> grabber = X11ScreenGrabber::open(xvfb.displayName());
  if (!scene || !grabber) {
    failure = "the private Xvfb could not be drawn on or read";
    return std::nullopt;
  }
  scene->show(0);
  std::vector<PixelImage> frames;
  // A count of zero or less returns an empty vector, though the Xvfb is still started.
  for (int frame = 0; frame < count; ++frame) {
    scene->scrollTo(frame);
    std::optional<PixelImage> screen = grabber->grab();
    if (!screen) {
      failure = "the private Xvfb's screen could not be grabbed";
      return std::nullopt;
    }
    frames.push_back(std::move(*screen));
  }
  return frames;
}

}  // namespace zorvi::bench
