// One wall picture of the screen under Wine, step by step, as the Windows program makes and shows
// it: the primary screen grabbed through GDI (BitBlt into a DIB section), scaled by area to a wall
// cell, checked against the picture sent last, JPEG-encoded by WIC at the wall's quality; and on
// the controller's side the JPEG decoded by WIC and painted fitted into a cell of a memory device
// context (StretchDIBits with halftone, as the room view paints). Each step runs over and over
// for at least STEP_SECONDS; its thread CPU (GetThreadTimes, which Wine counts in 10 ms ticks, so
// only a long run gives a figure) and its elapsed time are divided by the runs. Run it on a
// 1920 x 1080 display that shows the desktop scene (benchmarks/pictures/linux/DesktopSceneMain.cpp),
// as BENCHMARKS.md says. Neither Wine's server nor the X server is in the thread's CPU.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "console/win32/PicturePainting.h"
#include "pictures/AreaScaling.h"
#include "pictures/PictureDecoding.h"
#include "pictures/PictureWorker.h"
#include "pictures/ScreenChange.h"
#include "pictures/win32/GdiScreenGrabber.h"
#include "pictures/win32/WicImageCodec.h"
#include "platform/win32/ComApartment.h"
#include "platform/win32/GdiHandles.h"

namespace zorvi {
namespace {

using Clock = std::chrono::steady_clock;

// A cell of the wall with a few machines in the room view's first size.
constexpr FittedSize WALL_CELL{320, 180};
constexpr double STEP_SECONDS = 3.0;

double threadCpuSeconds() {
  FILETIME created;
  FILETIME exited;
  FILETIME kernel;
  FILETIME user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) {
    return 0.0;
  }
  const auto hundredNanoseconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  };
  return (hundredNanoseconds(kernel) + hundredNanoseconds(user)) / 1e7;
}

// Runs `step` until STEP_SECONDS have passed and prints its CPU and elapsed time per run.
template <class Step>
void timeStep(const char* name, Step step) {
  step();  // once before: the first run makes what later runs keep (sections, codecs)
  long runs = 0;
  const double cpuBefore = threadCpuSeconds();
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  while (elapsed < STEP_SECONDS) {
    step();
    ++runs;
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  }
  const double cpu = threadCpuSeconds() - cpuBefore;
  std::printf("  %-44s %9.3f ms %9.3f ms %7ld\n", name, 1000 * cpu / static_cast<double>(runs),
              1000 * elapsed / static_cast<double>(runs), runs);
}

int run() {
  const ComApartment apartment(ComApartmentKind::Multithreaded);
  GdiScreenGrabber grabber;
  const std::unique_ptr<WicImageEncoder> encoder = WicImageEncoder::create();
  const std::unique_ptr<WicImageDecoder> decoder = WicImageDecoder::create();
  std::optional<PixelImage> screen = grabber.grab();
  if (!encoder || !decoder || !screen) {
    std::fprintf(stderr, "no WIC or no screen\n");
    return 1;
  }
  const FittedSize size = fitWithin(screen->width, screen->height, WALL_CELL.width, WALL_CELL.height);
  const PixelImage wall = scaleByArea(*screen, size);
  const std::string jpeg = encoder->encode(wall, ImageFormat::Jpeg, WALL_JPEG_QUALITY);
  const std::optional<PixelImage> decoded = decoder->decode(jpeg, LIVE_PICTURE_MAX_PIXELS);
  const WindowDc screenDc(nullptr);
  const UniqueDc memory(CreateCompatibleDC(screenDc.get()));
  const UniqueBitmap cell(CreateCompatibleBitmap(screenDc.get(), WALL_CELL.width, WALL_CELL.height));
  if (jpeg.empty() || !decoded || !memory || !cell) {
    std::fprintf(stderr, "the wall picture could not be encoded, decoded or painted\n");
    return 1;
  }
  const SelectedObject selected(memory.get(), cell.get());
  const RECT cellArea{0, 0, WALL_CELL.width, WALL_CELL.height};

  std::printf("One wall picture under Wine (%d-bit): screen %d x %d, wall cell %d x %d, picture %d x %d, "
              "JPEG quality %d: %zu bytes\n",
              static_cast<int>(sizeof(void*) * 8), screen->width, screen->height, WALL_CELL.width, WALL_CELL.height,
              size.width, size.height, WALL_JPEG_QUALITY, jpeg.size());
  std::printf("  %-44s %12s %12s %7s\n", "step", "thread CPU", "elapsed", "runs");
  timeStep("grab the screen (GDI BitBlt)", [&] { screen = grabber.grab(); });
  timeStep("scale by area to the cell", [&] { scaleByArea(*screen, size); });
  ScreenChange sent;
  sent.take(wall);
  timeStep("compare with the picture sent (unchanged)", [&] { sent.differs(wall); });
  timeStep("encode the JPEG (WIC)", [&] { encoder->encode(wall, ImageFormat::Jpeg, WALL_JPEG_QUALITY); });
  timeStep("grab, scale and encode in a row", [&] {
    screen = grabber.grab();
    encoder->encode(scaleByArea(*screen, size), ImageFormat::Jpeg, WALL_JPEG_QUALITY);
  });
  timeStep("controller: decode the JPEG (WIC)", [&] { decoder->decode(jpeg, LIVE_PICTURE_MAX_PIXELS); });
  timeStep("controller: paint it into a cell (StretchDIBits)", [&] {
    paintPicture(memory.get(), *decoded, cellArea);
    GdiFlush();
  });
  return 0;
}

}  // namespace
}  // namespace zorvi

int main() { return zorvi::run(); }
