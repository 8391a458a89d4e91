// Figures for long runs that Wine can give from inside a process: the session's table of
// registered names (shared by every process of the prefix, so a program that leaks names shows
// up in what a fresh registration returns), and what the system says about the probe's own
// handles, checked by making a known number of objects.
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Commands.h"
#include "JsonLine.h"
#include "ProbeError.h"

namespace zorvi::room {
namespace {

// Registered names (window messages, clipboard formats, window classes) take the atoms from
// 0xC000 to 0xFFFF.
constexpr UINT FIRST_NAME_ATOM = 0xC000;
constexpr UINT LAST_NAME_ATOM = 0xFFFF;
constexpr int NAME_CAPACITY = 256;
// Objects of each kind made while the figures are read again.
constexpr int OBJECTS_MADE = 16;

struct HandleCloser {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
struct BrushDeleter {
  void operator()(HBRUSH brush) const { DeleteObject(brush); }
};
struct MenuDestroyer {
  void operator()(HMENU menu) const { DestroyMenu(menu); }
};
using OwnedHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleCloser>;
using OwnedBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, BrushDeleter>;
using OwnedMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroyer>;

// A name no process has registered before: this process's id and the performance counter.
std::wstring freshName() {
  LARGE_INTEGER counter{};
  QueryPerformanceCounter(&counter);
  return L"ZorviSoak" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(counter.QuadPart);
}

long long namedAtoms() {
  long long named = 0;
  wchar_t name[NAME_CAPACITY];
  for (UINT atom = FIRST_NAME_ATOM; atom <= LAST_NAME_ATOM; ++atom) {
    if (GetClipboardFormatNameW(atom, name, NAME_CAPACITY) > 0) {
      ++named;
    }
  }
  return named;
}

struct OwnFigures {
  long long gdiObjects = 0;
  long long userObjects = 0;
  long long handles = -1;  // -1: GetProcessHandleCount failed
};

OwnFigures readOwnFigures() {
  OwnFigures figures;
  figures.gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  figures.userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles)) {
    figures.handles = handles;
  }
  return figures;
}

}  // namespace

int atomsCommand(const Arguments& args) {
  if (!args.empty()) {
    return EXIT_USAGE;
  }
  const std::wstring name = freshName();
  const UINT atom = RegisterWindowMessageW(name.c_str());
  if (atom == 0) {
    throw ProbeError("RegisterWindowMessageW failed with error " + std::to_string(GetLastError()));
  }
  JsonObject line;
  line.utf8("kind", "atoms").text("name", name).number("atom", atom).number("named", namedAtoms());
  printLine(line);
  return EXIT_DONE;
}

int resourcesCommand(const Arguments& args) {
  if (!args.empty()) {
    return EXIT_USAGE;
  }
  const OwnFigures before = readOwnFigures();
  std::vector<OwnedHandle> events;
  std::vector<OwnedBrush> brushes;
  std::vector<OwnedMenu> menus;
  for (int i = 0; i < OBJECTS_MADE; ++i) {
    events.emplace_back(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    brushes.emplace_back(CreateSolidBrush(RGB(i, i, i)));
    menus.emplace_back(CreatePopupMenu());
    if (!events.back() || !brushes.back() || !menus.back()) {
      throw ProbeError("cannot make the objects to count");
    }
  }
  const OwnFigures with = readOwnFigures();
  JsonObject line;
  line.utf8("kind", "resources")
      .number("made_of_each", OBJECTS_MADE)
      .numbers("gdi_objects", {before.gdiObjects, with.gdiObjects})
      .numbers("user_objects", {before.userObjects, with.userObjects})
      .numbers("handles", {before.handles, with.handles});
  printLine(line);
  return EXIT_DONE;
}

}  // namespace zorvi::room
