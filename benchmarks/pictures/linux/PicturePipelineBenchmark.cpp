// One wall picture of a Full HD screen, natively, step by step: the screen grabbed from an X server
// (XGetImage of the root of a private 1920 x 1080 Xvfb showing the desktop scene), scaled by area
// to a wall cell, checked against the picture sent last (an unchanged screen stops there) and
// JPEG-encoded at the wall's quality by libjpeg-turbo; and on the controller's side, the JPEG
// decoded again (libjpeg-turbo, the native stand-in for WIC). CPU is the benchmark thread's own
// clock (Google Benchmark's default); the X server's CPU for a grab, which is not the grabbing
// thread's, is the counter xserver_ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "benchmarks/pictures/linux/DesktopScene.h"
#include "benchmarks/pictures/linux/ProcessCpu.h"
#include "pictures/AreaScaling.h"
#include "pictures/PictureWorker.h"
#include "pictures/ScreenChange.h"
#include "pictures/linux/LinuxImageEncoder.h"
#include "pictures/linux/X11ScreenGrabber.h"
#include "tests/input/linux/PrivateXvfb.h"
#include "tests/pictures/linux/ReferenceDecoders.h"

namespace zorvi::bench {
namespace {

// A cell of the wall with a few machines in the room view's first size.
constexpr FittedSize WALL_CELL{320, 180};
constexpr double MIN_SECONDS = 3.0;

// The private X server with the desktop on it, and one picture of each step, made once.
struct Desktop {
  Desktop() {
    if (!xvfb.running()) {
      failure = "Xvfb: " + xvfb.failure();
      return;
    }
    // Kept open: a server whose last client leaves starts afresh, without the desktop.
    scene = DesktopScene::open(xvfb.displayName());
    if (!scene) {
      failure = "the desktop could not be drawn";
      return;
    }
    scene->show(0);
    grabber = X11ScreenGrabber::open(xvfb.displayName());
    std::optional<PixelImage> grabbed = grabber ? grabber->grab() : std::nullopt;
    if (!grabbed) {
      failure = "the screen could not be grabbed";
      return;
    }
    screen = std::move(*grabbed);
    wall = scaleByArea(screen, fitWithin(screen.width, screen.height, WALL_CELL.width, WALL_CELL.height));
    jpeg = LinuxImageEncoder().encode(wall, ImageFormat::Jpeg, WALL_JPEG_QUALITY);
    if (jpeg.empty()) {
      failure = "the wall picture could not be encoded";
    }
  }

  test::PrivateXvfb xvfb{{DESKTOP_WIDTH, DESKTOP_HEIGHT, 24}};
  std::unique_ptr<DesktopScene> scene;
  std::unique_ptr<X11ScreenGrabber> grabber;
  PixelImage screen;
  PixelImage wall;
  std::string jpeg;
  std::string failure;
};

Desktop& desktop() {
  static Desktop made;
  return made;
}

bool ready(benchmark::State& state) {
  if (!desktop().failure.empty()) {
    state.SkipWithError(desktop().failure.c_str());
    return false;
  }
  return true;
}

// The X server's CPU per iteration, in milliseconds, over the loop that `run` runs.
template <class Run>
void withServerCpu(benchmark::State& state, Run run) {
  const std::optional<double> before = childCpuSeconds("Xvfb");
  run();
  const std::optional<double> after = childCpuSeconds("Xvfb");
  if (before && after) {
    state.counters["xserver_ms"] = benchmark::Counter((*after - *before) * 1000, benchmark::Counter::kAvgIterations);
  }
}

void grabFullHdScreen(benchmark::State& state) {
  if (!ready(state)) {
    return;
  }
  withServerCpu(state, [&] {
    for (auto _ : state) {
      benchmark::DoNotOptimize(desktop().grabber->grab());
    }
  });
}

void scaleToWallCell(benchmark::State& state) {
  if (!ready(state)) {
    return;
  }
  const PixelImage& screen = desktop().screen;
  const FittedSize size = fitWithin(screen.width, screen.height, WALL_CELL.width, WALL_CELL.height);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scaleByArea(screen, size));
  }
  state.counters["width"] = size.width;
  state.counters["height"] = size.height;
}

void compareUnchangedWallPicture(benchmark::State& state) {
  if (!ready(state)) {
    return;
  }
  ScreenChange sent;
  sent.take(desktop().wall);
  for (auto _ : state) {
    benchmark::DoNotOptimize(sent.differs(desktop().wall));
  }
}

void encodeWallJpeg(benchmark::State& state) {
  if (!ready(state)) {
    return;
  }
  LinuxImageEncoder encoder;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string jpeg = encoder.encode(desktop().wall, ImageFormat::Jpeg, WALL_JPEG_QUALITY);
    bytes = jpeg.size();
    benchmark::DoNotOptimize(jpeg.data());
  }
  state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}

// The three steps of a changed screen in a row, as the picture thread runs them.
void wallPictureFromScreen(benchmark::State& state) {
  if (!ready(state)) {
    return;
  }
  LinuxImageEncoder encoder;
  std::size_t bytes = 0;
  withServerCpu(state, [&] {
    for (auto _ : state) {
      const std::optional<PixelImage> screen = desktop().grabber->grab();
      const PixelImage wall =
          scaleByArea(*screen, fitWithin(screen->width, screen->height, WALL_CELL.width, WALL_CELL.height));
      const std::string jpeg = encoder.encode(wall, ImageFormat::Jpeg, WALL_JPEG_QUALITY);
      bytes = jpeg.size();
      benchmark::DoNotOptimize(jpeg.data());
    }
  });
  state.counters["jpeg_bytes"] = static_cast<double>(bytes);
}

void decodeWallJpeg(benchmark::State& state) {
  if (!ready(state)) {
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(test::readJpeg(desktop().jpeg));
  }
}

BENCHMARK(grabFullHdScreen)->Unit(benchmark::kMillisecond)->MinTime(MIN_SECONDS);
BENCHMARK(scaleToWallCell)->Unit(benchmark::kMillisecond)->MinTime(MIN_SECONDS);
BENCHMARK(compareUnchangedWallPicture)->Unit(benchmark::kMillisecond)->MinTime(MIN_SECONDS);
BENCHMARK(encodeWallJpeg)->Unit(benchmark::kMillisecond)->MinTime(MIN_SECONDS);
BENCHMARK(wallPictureFromScreen)->Unit(benchmark::kMillisecond)->MinTime(MIN_SECONDS);
BENCHMARK(decodeWallJpeg)->Unit(benchmark::kMillisecond)->MinTime(MIN_SECONDS);

}  // namespace
}  // namespace zorvi::bench

BENCHMARK_MAIN();
