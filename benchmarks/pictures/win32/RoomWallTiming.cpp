// Controller CPU for a wall of many machines under Wine: the program's own room view (RoomViewWindow,
// a window on the display whose cells paint each picture as the operator sees it) over RoomPictures
// with the WIC decoder, asking loopback machines for wall pictures at the room view's pace. The
// machines are the native benchmark's (room_wall_cpu --senders PORT MACHINES), started beside this
// program, each connecting from an address of its own (SenderAddresses.h), which the client list
// here holds as its rows. The process's CPU (GetProcessTimes: every thread, the window's painting
// included; not Wine's server nor the X server) over MEASURED, as BENCHMARKS.md says.
//
//   room_wall_timing.exe PORT [MACHINES]

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "benchmarks/pictures/SenderAddresses.h"
#include "console/win32/RoomViewWindow.h"
#include "console/win32/WindowDpi.h"
#include "pictures/CollectedFiles.h"
#include "pictures/RoomPictures.h"
#include "pictures/win32/Win32PictureThreads.h"
#include "platform/win32/WindowGuiQueue.h"
#include "session/ClientList.h"
#include "session/NetworkService.h"

namespace zorvi {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::size_t DEFAULT_MACHINES = 30;
constexpr auto FIRST_PICTURES_BOUND = 120s;  // the machines start an Xvfb and grab their screens first
constexpr auto WARM_UP = 3s;
constexpr auto MEASURED = 20s;
constexpr DWORD LONGEST_WAIT_MS = 50;

double cpuSeconds(const FILETIME& kernel, const FILETIME& user) {
  const auto hundredNanoseconds = [](const FILETIME& time) {
    return static_cast<double>((static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
  };
  return (hundredNanoseconds(kernel) + hundredNanoseconds(user)) / 1e7;
}

double processCpuSeconds() {
  FILETIME created;
  FILETIME exited;
  FILETIME kernel;
  FILETIME user;
  return GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user) ? cpuSeconds(kernel, user) : 0.0;
}

double threadCpuSeconds() {
  FILETIME created;
  FILETIME exited;
  FILETIME kernel;
  FILETIME user;
  return GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user) ? cpuSeconds(kernel, user) : 0.0;
}

// Runs the GUI thread's messages (and so its posted tasks and the room view's timer and painting)
// until `done` holds or `time` has passed; returns done().
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds time) {
  const Clock::time_point end = Clock::now() + time;
  while (!done()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) {
      return false;
    }
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(std::min<long long>(left, LONGEST_WAIT_MS)),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  return true;
}

class NoCollectedFiles final : public CollectedFiles {
 public:
  bool createFolder(const std::string&) override { return false; }
  bool writeFile(const std::string&, std::string_view) override { return false; }
};

// Counts what RoomPictures hands the room view, and hands it on.
class CountingWall final : public RoomPicturesView {
 public:
  void showPicture(const std::string& address, PicturePurpose purpose, const PixelImage& picture) override {
    ++shown;
    machines.insert(address);
    width = picture.width;
    height = picture.height;
    if (view != nullptr) {
      view->showPicture(address, purpose, picture);
    }
  }
  void collectionProgress(std::size_t, std::size_t) override {}
  void collectionFinished(const CollectionResult&) override {}

  RoomViewWindow* view = nullptr;
  std::size_t shown = 0;
  std::set<std::string> machines;
  int width = 0;
  int height = 0;
};

int run(std::uint16_t port, std::size_t machines) {
  WindowGuiQueue gui;
  NetworkService network;
  ClientList clients;
  for (std::size_t index = 0; index < machines; ++index) {
    ClientRow row;
    row.cells[COLUMN_ADDRESS] = bench::senderAddress(index);
    row.cells[COLUMN_PORT] = "0";
    row.cells[2] = "student" + std::to_string(index + 1);
    clients.appendRow(std::move(row));
  }
  NoCollectedFiles files;
  CountingWall wall;
  RoomPictures pictures(network, gui, makeWin32PictureDecoder, files, wall, port);
  if (!pictures.open()) {
    std::fprintf(stderr, "the controller cannot listen on port %u\n", static_cast<unsigned>(port));
    return 1;
  }
  std::optional<RoomViewWindow> view;
  view.emplace(clients, pictures, [] { return std::string("C:\\"); });
  wall.view = &*view;
  if (!view->open()) {
    std::fprintf(stderr, "the room view could not be opened\n");
    return 1;
  }
  std::printf("listening on port %u for %zu machines\n", static_cast<unsigned>(port), machines);
  std::fflush(stdout);
  if (!pumpUntil([&] { return wall.machines.size() == machines; }, FIRST_PICTURES_BOUND)) {
    std::fprintf(stderr, "pictures from %zu of %zu machines within the bound\n", wall.machines.size(), machines);
    return 1;
  }
  pumpUntil([] { return false; }, WARM_UP);
  const std::size_t shownBefore = wall.shown;
  const double cpuBefore = processCpuSeconds();
  const double guiBefore = threadCpuSeconds();
  const Clock::time_point start = Clock::now();
  pumpUntil([] { return false; }, MEASURED);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = processCpuSeconds() - cpuBefore;
  const double guiCpu = threadCpuSeconds() - guiBefore;
  const auto shown = static_cast<double>(wall.shown - shownBefore);

  std::printf("Controller under Wine (%d-bit): %zu loopback machines in the room view (%d DPI), pictures of %d x %d, "
              "decoded by WIC and painted in their cells\n",
              static_cast<int>(sizeof(void*) * 8), machines, systemDpi(), wall.width,
              wall.height);
  std::printf("  pictures decoded and shown: %.0f in %.1f s = %.1f a second (%.2f per machine)\n", shown, seconds,
              shown / seconds, shown / seconds / static_cast<double>(machines));
  std::printf("  controller CPU: %.3f s = %.1f %% of one core (GUI thread %.1f %%, the other threads %.1f %%), "
              "%.0f us a picture\n",
              cpu, 100 * cpu / seconds, 100 * guiCpu / seconds, 100 * (cpu - guiCpu) / seconds,
              shown > 0 ? cpu / shown * 1e6 : 0.0);
  std::fflush(stdout);
  wall.view = nullptr;
  view.reset();
  return 0;
}

}  // namespace
}  // namespace zorvi

int main(int argc, char** argv) {
  const unsigned long port = argc >= 2 ? std::strtoul(argv[1], nullptr, 10) : 0;
  const unsigned long machines = argc >= 3 ? std::strtoul(argv[2], nullptr, 10) : zorvi::DEFAULT_MACHINES;
  if (argc < 2 || argc > 3 || port == 0 || port > 0xFFFF || machines == 0 || machines > zorvi::bench::MAX_SENDERS) {
    std::fprintf(stderr, "usage: room_wall_timing.exe PORT [MACHINES (1 to %zu)]\n", zorvi::bench::MAX_SENDERS);
    return 2;
  }
  return zorvi::run(static_cast<std::uint16_t>(port), machines);
}
