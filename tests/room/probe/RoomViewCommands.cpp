// The room view's windows: listing the wall (its cells with their captions and places, the
// collect button and its progress) and the enlarged view, pressing its button and double-clicking
// a machine's picture.

#include <windows.h>

#include <string>
#include <vector>

#include "Commands.h"
#include "Describe.h"
#include "JsonLine.h"
#include "ProbeError.h"
#include "WindowQueries.h"

namespace zorvi::room {

namespace {

constexpr std::wstring_view ROOM_VIEW_TITLE = L"机房画面";
constexpr std::wstring_view PICTURE_CELL_CLASS = L"ZorviSyncPictureCell";
constexpr std::wstring_view ENLARGED_CLASS = L"ZorviSyncEnlargedPicture";

// Finds the room view by its title, taking the first window with that title. It throws instead of
// returning null.
HWND requireRoomView() {
  const std::vector<HWND> windows = findTopWindows(ROOM_VIEW_TITLE);
  if (windows.empty()) {
    throw ProbeError("no room view window");
  }
  return windows.front();
}

// EnumWindows callback whose LPARAM is the caller's vector. It always returns TRUE, so every
// top-level window is visited.
BOOL CALLBACK collectEnlarged(HWND window, LPARAM found) {
  if (IsWindowVisible(window) && isClass(classOf(window), ENLARGED_CLASS)) {
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  }
  return TRUE;
}

}  // namespace

// Prints the room view window, each of its descendants, and then every visible enlarged-view
// window found among all top-level windows, each tagged with role "enlarged".
int roomViewCommand(const Arguments& args) {
  if (!args.empty()) {
    return EXIT_USAGE;
  }
  const std::vector<HWND> windows = findTopWindows(ROOM_VIEW_TITLE);
  if (windows.empty()) {
    throw ProbeError("no room view window");
  }
  printLine(describeWindow(windows.front(), windows.size()));
  for (const ControlInfo& control : listControls(windows.front())) {
    printLine(describeControl(control));
  }
  std::vector<HWND> enlarged;
  // Enlarged views are searched among all top-level windows, so finding them does not depend on
  // their being children of the room view.
  EnumWindows(collectEnlarged, reinterpret_cast<LPARAM>(&enlarged));
  for (HWND window : enlarged) {
    // The count passed is the number of enlarged windows found, not the number of room views.
    JsonObject line = describeWindow(window, enlarged.size());
    line.utf8("role", "enlarged");
    printLine(line);
  }
  return EXIT_DONE;
}

int roomClickCommand(const Arguments& args) {
  if (args.size() != 1) {
    return EXIT_USAGE;
  }
  // Only a button whose text equals the argument exactly matches. A disabled match is refused just
  // like a missing one.
  const std::vector<ControlInfo> controls = listControls(requireRoomView());
  const ControlInfo* button = findControl(controls, L"Button", args[0]);
  if (button == nullptr || !button->enabled) {
    throw ProbeError("the room view has no enabled button \"" + utf8FromWide(args[0]) + "\"");
  }
  // PostMessageW returns as soon as the message is queued, so this reports the press without
  // waiting for its effect.
  if (!PostMessageW(button->handle, BM_CLICK, 0, 0)) {
    throw ProbeError("cannot post BM_CLICK");
  }
  JsonObject line;
  line.utf8("kind", "clicked").text("text", button->text);
  printLine(line);
  return EXIT_DONE;
}

// Double-clicks the first picture cell, in enumeration order, whose caption contains the text; any
// later matches are left alone.
int roomDoubleClickCommand(const Arguments& args) {
  if (args.size() != 1) {
    return EXIT_USAGE;
  }
  for (const ControlInfo& control : listControls(requireRoomView())) {
    if (isClass(control.className, PICTURE_CELL_CLASS) && control.text.find(args[0]) != std::wstring::npos) {
      // The point is the cell's centre in its own coordinates, taken from its width and height.
      // Example: a 160 by 120 cell gets (80, 60). inClient is relative to the room view, but only
      // its size is used here.
      const LPARAM centre = MAKELPARAM((control.inClient.right - control.inClient.left) / 2,
                                       (control.inClient.bottom - control.inClient.top) / 2);
      if (!PostMessageW(control.handle, WM_LBUTTONDBLCLK, MK_LBUTTON, centre)) {
        throw ProbeError("cannot post WM_LBUTTONDBLCLK");
      }
      JsonObject line;
      line.utf8("kind", "double-clicked").text("text", control.text);
      printLine(line);
      return EXIT_DONE;
    }
  }
  // Reached only when no picture's caption contained the text.
  throw ProbeError("no picture in the room view names \"" + utf8FromWide(args[0]) + "\"");
}

}  // namespace zorvi::room
