// Controller CPU for a wall of many machines, natively: RoomPictures as the program has it (its
// network thread, its decoding thread, its GUI thread) asking loopback machines for wall pictures
// at the room view's pace, each picture decoded (libjpeg-turbo here, where the program has WIC)
// and handed to a wall that keeps it as the room view's cells do; nothing is drawn. The pictures
// are of the size the room view's cells have for that many machines in its first size. The
// machines run in a process of their own (this program again, with --senders), every answer a new
// screen, so the CPU measured here (getrusage of this process over MEASURED) is the controller's.
//
//   room_wall_cpu [MACHINES]                the controller, with its machines in a child process
//   room_wall_cpu --senders PORT MACHINES   only the machines, for a controller started apart
//                                           (the Windows one under Wine: benchmarks/pictures/win32)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "benchmarks/pictures/SenderAddresses.h"
#include "benchmarks/pictures/linux/ChildProcess.h"
#include "benchmarks/pictures/linux/LoopbackPictureSenders.h"
#include "benchmarks/pictures/linux/NativeWall.h"
#include "benchmarks/pictures/linux/ProcessCpu.h"
#include "benchmarks/pictures/linux/ScreenFrames.h"
#include "console/RoomWallLayout.h"
#include "pictures/RoomPictures.h"
#include "platform/PumpedGuiQueue.h"
#include "session/NetworkService.h"

namespace zorvi::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t DEFAULT_MACHINES = 30;
// The room view's first client area, at 96 DPI.
constexpr int ROOM_VIEW_WIDTH = 1280;
constexpr int ROOM_VIEW_HEIGHT = 800;
constexpr int ROOM_VIEW_DPI = 96;
constexpr int SCREENS = 8;
constexpr auto FIRST_PICTURES_BOUND = 60s;  // the machines start an Xvfb and grab their screens first
constexpr auto WARM_UP = 3s;
constexpr auto MEASURED = 20s;
constexpr auto TICK = 250ms;  // the room view's refresh timer, which ticks RoomPictures
constexpr auto SENDERS_BOUND = 600s;
constexpr auto SENDERS_END_BOUND = 30s;

// Pumps the GUI thread for `time`, ticking the pictures as the room view's timer does.
void pumpTicking(PumpedGuiQueue& gui, RoomPictures& room, std::chrono::milliseconds time) {
  const Clock::time_point end = Clock::now() + time;
  while (Clock::now() < end) {
    gui.runUntil([] { return false; }, std::min<std::chrono::milliseconds>(
                                           TICK, std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now())));
    room.tick(Clock::now());
  }
}

int runController(std::size_t machines) {
  NetworkService network;
  PumpedGuiQueue gui;
  NoCollectedFiles files;
  CountingWall wall;
  std::optional<ChildProcess> senders;
  {
    RoomPictures room(network, gui, [] { return std::make_unique<ReferenceJpegDecoder>(); }, files, wall, 0);
    if (!room.open()) {
      std::fprintf(stderr, "the controller cannot listen\n");
      return 1;
    }
    const WallLayout layout = layOutWall(machines, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT, ROOM_VIEW_DPI);
    room.showWall(FittedSize{layout.pictureWidth, layout.pictureHeight});
    senders.emplace(std::vector<std::string>{"--senders", std::to_string(room.port()), std::to_string(machines)});
    if (!senders->running() ||
        !gui.runUntil([&] { return wall.machinesShown() == machines; }, FIRST_PICTURES_BOUND)) {
      std::fprintf(stderr, "pictures from %zu of %zu machines within the bound\n", wall.machinesShown(), machines);
      return 1;
    }
    pumpTicking(gui, room, WARM_UP);
    const std::size_t shownBefore = wall.shown();
    const double cpuBefore = processCpuSeconds();
    const double guiBefore = threadCpuSeconds();
    const Clock::time_point start = Clock::now();
    pumpTicking(gui, room, MEASURED);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuBefore;
    const double guiCpu = threadCpuSeconds() - guiBefore;
    const auto shown = static_cast<double>(wall.shown() - shownBefore);
    const FittedSize size = wall.pictureSize();

    std::printf("Controller natively: %zu loopback machines, wall cells of %d x %d (the room view's for %zu machines "
                "at %d x %d), pictures of %d x %d\n",
                machines, layout.pictureWidth, layout.pictureHeight, machines, ROOM_VIEW_WIDTH, ROOM_VIEW_HEIGHT,
                size.width, size.height);
    std::printf("  pictures decoded and shown: %.0f in %.1f s = %.1f a second (%.2f per machine)\n", shown, seconds,
                shown / seconds, shown / seconds / static_cast<double>(machines));
    std::printf("  controller CPU: %.3f s = %.1f %% of one core (GUI thread %.1f %%, network and decoding threads "
                "%.1f %%), %.0f us a picture\n",
                cpu, 100 * cpu / seconds, 100 * guiCpu / seconds, 100 * (cpu - guiCpu) / seconds,
                shown > 0 ? cpu / shown * 1e6 : 0.0);
    std::fflush(stdout);
  }
  const std::optional<int> ended = senders->wait(SENDERS_END_BOUND);
  return ended == 0 ? 0 : 1;
}

int runSenders(std::uint16_t port, std::size_t machines) {
  std::string failure;
  std::optional<std::vector<PixelImage>> screens = grabbedFrames(SCREENS, failure);
  if (!screens) {
    std::fprintf(stderr, "machines: %s\n", failure.c_str());
    return 1;
  }
  LoopbackPictureSenders senders(std::move(*screens));
  const double cpuBefore = processCpuSeconds();
  const Clock::time_point start = Clock::now();
  const std::optional<SentPictures> sent = senders.run(port, machines, SENDERS_BOUND);
  if (!sent) {
    std::fprintf(stderr, "machines: not every machine could connect to port %u\n", static_cast<unsigned>(port));
    return 1;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("  (the %zu machines' process: %zu pictures sent in %.1f s, %.0f bytes each on average, its CPU %.1f %% "
              "of one core)\n",
              machines, sent->pictures, seconds,
              sent->pictures > 0 ? static_cast<double>(sent->bytes) / static_cast<double>(sent->pictures) : 0.0,
              100 * (processCpuSeconds() - cpuBefore) / seconds);
  return 0;
}

}  // namespace
}  // namespace zorvi::bench

int main(int argc, char** argv) {
  using namespace zorvi::bench;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  if (arguments.size() == 3 && arguments[0] == "--senders") {
    const unsigned long port = std::stoul(arguments[1]);
    const unsigned long machines = std::stoul(arguments[2]);
    if (port == 0 || port > 0xFFFF || machines == 0 || machines > MAX_SENDERS) {
      std::fprintf(stderr, "usage: room_wall_cpu --senders PORT MACHINES (1 to %zu)\n", MAX_SENDERS);
      return 2;
    }
    return runSenders(static_cast<std::uint16_t>(port), machines);
  }
  if (arguments.size() > 1) {
    std::fprintf(stderr, "usage: room_wall_cpu [MACHINES] | --senders PORT MACHINES\n");
    return 2;
  }
  const std::size_t machines = arguments.empty() ? DEFAULT_MACHINES : std::stoul(arguments[0]);
  if (machines == 0 || machines > MAX_SENDERS) {
    std::fprintf(stderr, "MACHINES: 1 to %zu\n", MAX_SENDERS);
    return 2;
  }
  return runController(machines);
}
