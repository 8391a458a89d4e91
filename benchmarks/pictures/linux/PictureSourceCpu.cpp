// CPU of a controlled machine while its picture is on a controller's wall, natively: a real
// PictureSource (its picture thread with the X11 grabber and the libjpeg-turbo encoder, as the
// Linux agent has it) in a process of its own, answering a RoomPictures that asks for wall
// pictures over loopback at the room view's pace. The screen is a private 1920 x 1080 Xvfb showing
// the desktop scene: first its terminal scrolls every SCROLL_EVERY (every picture is of a changed
// screen), then the screen stays as it is (grabbed, scaled and found unchanged, nothing encoded).
// The machine's process measures its own CPU (getrusage: every thread) over MEASURED; the
// controller and the painter are this process, the X server a third.
//
//   picture_source_cpu                             both cases, the machine in a child process
//   picture_source_cpu --machine DISPLAY PORT      the machine alone

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/pictures/linux/ChildProcess.h"
#include "benchmarks/pictures/linux/DesktopScene.h"
#include "benchmarks/pictures/linux/NativeWall.h"
#include "benchmarks/pictures/linux/ProcessCpu.h"
#include "pictures/PictureSource.h"
#include "pictures/RoomPictures.h"
#include "pictures/linux/LinuxPictureTools.h"
#include "platform/PumpedGuiQueue.h"
#include "session/NetworkService.h"
#include "tests/input/linux/PrivateXvfb.h"

namespace zorvi::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr FittedSize WALL_CELL{320, 180};
constexpr auto SCROLL_EVERY = 100ms;
constexpr auto FIRST_PICTURE_BOUND = 20s;
// The machine measures from SETTLE after it connects; the controller counts over the same span.
constexpr auto SETTLE = 3s;
constexpr auto MEASURED = 20s;
constexpr auto MACHINE_END_BOUND = 60s;
const std::string CONTROLLER = "127.0.0.1";

int runMachine(const std::string& display, std::uint16_t port) {
  // Before any thread starts: the picture thread's grabber connects to $DISPLAY.
  setenv("DISPLAY", display.c_str(), 1);
  NetworkService network;
  PumpedGuiQueue gui;
  PictureSource source(network, gui, makeLinuxPictureTools, port);
  source.controllerConnected(CONTROLLER);
  gui.runUntil([] { return false; }, SETTLE);
  const double cpuBefore = processCpuSeconds();
  const double guiBefore = threadCpuSeconds();
  const Clock::time_point start = Clock::now();
  gui.runUntil([] { return false; }, MEASURED);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = processCpuSeconds() - cpuBefore;
  const double guiCpu = threadCpuSeconds() - guiBefore;
  std::printf("  machine process CPU: %.3f s in %.1f s = %.2f %% of one core (GUI thread %.2f %%, picture and "
              "network threads %.2f %%)\n",
              cpu, seconds, 100 * cpu / seconds, 100 * guiCpu / seconds, 100 * (cpu - guiCpu) / seconds);
  std::fflush(stdout);
  source.controllerLost();
  return 0;
}

// One case: the machine started, its pictures counted over its measured span while the screen
// changes or not, its end awaited.
bool runCase(const std::string& display, RoomPictures& room, PumpedGuiQueue& gui, CountingWall& wall,
             DesktopScene& scene, bool changing, int& frame) {
  std::printf("%s\n", changing ? "Screen changing (the terminal scrolls every 100 ms):"
                               : "Screen unchanged:");
  std::fflush(stdout);
  const std::size_t shownAtStart = wall.shown();
  ChildProcess machine({"--machine", display, std::to_string(room.port())});
  const Clock::time_point started = Clock::now();
  const auto pump = [&](Clock::time_point until) {
    while (Clock::now() < until) {
      gui.runUntil([] { return false; }, SCROLL_EVERY);
      room.tick(Clock::now());
      if (changing) {
        scene.scrollTo(++frame);
      }
    }
  };
  if (!machine.running() || !gui.runUntil([&] { return wall.shown() > shownAtStart; }, FIRST_PICTURE_BOUND)) {
    std::fprintf(stderr, "no picture from the machine within the bound\n");
    return false;
  }
  pump(started + SETTLE);
  const std::size_t shownBefore = wall.shown();
  const std::optional<double> serverBefore = childCpuSeconds("Xvfb");
  const Clock::time_point start = Clock::now();
  pump(start + MEASURED);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto shown = static_cast<double>(wall.shown() - shownBefore);
  const std::optional<double> serverAfter = childCpuSeconds("Xvfb");
  std::optional<int> exitCode;
  gui.runUntil([&] { return (exitCode = machine.ended()).has_value(); }, MACHINE_END_BOUND);
  if (exitCode != 0) {
    std::fprintf(stderr, "the machine did not end well\n");
    return false;
  }
  std::printf("  pictures on the wall: %.0f in %.1f s = %.2f a second (%d x %d)\n", shown, seconds, shown / seconds,
              wall.pictureSize().width, wall.pictureSize().height);
  if (serverBefore && serverAfter) {
    std::printf("  X server CPU meanwhile: %.1f %% of one core (%s)\n", 100 * (*serverAfter - *serverBefore) / seconds,
                changing ? "the grabs and the painter's scrolling" : "the grabs alone");
  }
  std::fflush(stdout);
  return true;
}

int runRoom() {
  const test::PrivateXvfb xvfb({DESKTOP_WIDTH, DESKTOP_HEIGHT, 24});
  if (!xvfb.running()) {
    std::fprintf(stderr, "Xvfb: %s\n", xvfb.failure().c_str());
    return 1;
  }
  const std::unique_ptr<DesktopScene> scene = DesktopScene::open(xvfb.displayName());
  if (!scene) {
    std::fprintf(stderr, "the desktop could not be drawn\n");
    return 1;
  }
  int frame = 0;
  scene->show(frame);
  NetworkService network;
  PumpedGuiQueue gui;
  NoCollectedFiles files;
  CountingWall wall;
  RoomPictures room(network, gui, [] { return std::make_unique<ReferenceJpegDecoder>(); }, files, wall, 0);
  if (!room.open()) {
    std::fprintf(stderr, "the controller cannot listen\n");
    return 1;
  }
  room.showWall(WALL_CELL);
  std::printf("A machine's picture on the wall natively: 1920 x 1080 Xvfb, wall cell %d x %d, one request at a time "
              "%u ms apart\n",
              WALL_CELL.width, WALL_CELL.height, static_cast<unsigned>(WALL_INTERVAL_MS));
  for (const bool changing : {true, false}) {
    if (!runCase(xvfb.displayName(), room, gui, wall, *scene, changing, frame)) {
      return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace zorvi::bench

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 3 && arguments[0] == "--machine") {
    const unsigned long port = std::stoul(arguments[2]);
    if (port == 0 || port > 0xFFFF) {
      std::fprintf(stderr, "usage: picture_source_cpu --machine DISPLAY PORT\n");
      return 2;
    }
    return zorvi::bench::runMachine(arguments[1], static_cast<std::uint16_t>(port));
  }
  if (!arguments.empty()) {
    std::fprintf(stderr, "usage: picture_source_cpu [--machine DISPLAY PORT]\n");
    return 2;
  }
  return zorvi::bench::runRoom();
}
