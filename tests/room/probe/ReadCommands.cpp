// Commands that only read: dump and the bounded waits.
#include <cwchar>

#include "Commands.h"
#include "Describe.h"
#include "Polling.h"
#include "ProbeError.h"
#include "StatusBarAccess.h"

namespace zorvi::room {
namespace {

// Returns the first list view in enumeration order, so any later list views are ignored. It throws
// instead of returning null, so callers can use the handle directly.
HWND firstListView(const std::vector<ControlInfo>& controls) {
  for (const ControlInfo& control : controls) {
    if (isClass(control.className, L"SysListView32")) {
      return control.handle;
    }
  }
  throw ProbeError("the main window has no list view");
}

// The virtual keys the machine's input state holds down, mouse buttons left out.
std::vector<long long> keysDown() {
  // Scans every virtual-key code from VK_BACK up to 0xFE. The codes below VK_BACK, mostly mouse
  // buttons, are never looked at.
  std::vector<long long> held;
  for (int key = VK_BACK; key <= 0xFE; ++key) {
    // Only the high bit counts: it means the key is down now. The low bit, which reports a press
    // since an earlier call, is ignored.
    if ((GetAsyncKeyState(key) & 0x8000) != 0) {
      held.push_back(key);
    }
  }
  return held;
}

// The pointer, left button and keys as the machine's input state has them, and where the keyboard
// goes inside the program: replayed keys reach the focused control of the foreground window.
JsonObject describeInput(HWND main) {
  POINT cursor{};
  GetCursorPos(&cursor);
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  // When GetGUIThreadInfo fails, focus_class is reported as an empty string instead of being read
  // from the zeroed structure.
  const bool known = GetGUIThreadInfo(GetWindowThreadProcessId(main, nullptr), &thread) != FALSE;
  JsonObject line;
  line.utf8("kind", "input")
      .numbers("cursor", {cursor.x, cursor.y})
      .flag("left_button_down", (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0)
      .numbers("keys_down", keysDown())
      .flag("foreground", GetForegroundWindow() == main)
      .text("focus_class", known && thread.hwndFocus != nullptr ? classOf(thread.hwndFocus) : L"");
  return line;
}

}  // namespace

// When several windows carry the title, this takes the first in EnumWindows order. dumpCommand and
// waitWindowCommand also report how many there were.
HWND requireMainWindow() {
  const std::vector<HWND> windows = findTopWindows(MAIN_WINDOW_TITLE);
  if (windows.empty()) {
    throw ProbeError("no main window titled as the program's");
  }
  return windows.front();
}

// Accepts a value only when wcstod consumes the whole string. The !(seconds >= 0.0) form rejects
// NaN as well as negatives, because any comparison with NaN is false. Example: "2.5" passes,
// "2.5s" stops at 's' and throws.
double parseSeconds(const std::wstring& text) {
  wchar_t* end = nullptr;
  const double seconds = std::wcstod(text.c_str(), &end);
  // The empty check matters because wcstod on "" leaves end at the terminator, which would
  // otherwise pass as 0 seconds.
  if (text.empty() || *end != L'\0' || !(seconds >= 0.0) || seconds > 3600.0) {
    throw ProbeError("not a number of seconds (0 to 3600): " + utf8FromWide(text));
  }
  return seconds;
}

// Rows count from 0, so 0 is allowed here, unlike in parseCount. waitRowsCommand also uses this
// for a row count, where 0 waits for an empty list.
int parseRow(const std::wstring& text) {
  wchar_t* end = nullptr;
  const long row = std::wcstol(text.c_str(), &end, 10);
  if (text.empty() || *end != L'\0' || row < 0 || row > 100000) {
    throw ProbeError("not a row number: " + utf8FromWide(text));
  }
  return static_cast<int>(row);
}

// The range is checked on the long before narrowing, so a value such as "99999999999", which
// wcstol clamps, throws instead of wrapping as an int.
int parseCount(const std::wstring& text) {
  wchar_t* end = nullptr;
  const long count = std::wcstol(text.c_str(), &end, 10);
  if (text.empty() || *end != L'\0' || count < 1 || count > 100000) {
    throw ProbeError("not a count (1 to 100000): " + utf8FromWide(text));
  }
  return static_cast<int>(count);
}

// Prints in a fixed order: the window, every control, list and status-bar contents, the open
// dialogs of the program's process, then input state. Arguments are ignored, so extra words are
// not an error.
int dumpCommand(const Arguments&) {
  const std::vector<HWND> windows = findTopWindows(MAIN_WINDOW_TITLE);
  if (windows.empty()) {
    throw ProbeError("no main window titled as the program's");
  }
  HWND main = windows.front();
  printLine(describeWindow(main, windows.size()));
  const std::vector<ControlInfo> controls = listControls(main);
  for (const ControlInfo& control : controls) {
    printLine(describeControl(control));
  }
  // This is a second pass over the same snapshot, so every control line comes before any list or
  // status line.
  for (const ControlInfo& control : controls) {
    if (isClass(control.className, L"SysListView32")) {
      printLine(describeList(readList(control.handle)));
    } else if (isClass(control.className, L"msctls_statusbar32")) {
      JsonObject line;
      line.utf8("kind", "status").texts("panes", readStatusPanes(control.handle));
      printLine(line);
    }
  }
  // Matching is by the process id of main, so message boxes and file dialogs are listed even
  // though they are separate top-level windows.
  for (HWND dialog : dialogsOfProcess(main)) {
    printLine(describeDialog(dialog));
  }
  printLine(describeInput(main));
  return EXIT_DONE;
}

int waitWindowCommand(const Arguments& args) {
  if (args.size() != 1) {
    return EXIT_USAGE;
  }
  std::vector<HWND> windows;
  // The lambda keeps the result of its last search, so after a successful wait the window found by
  // the final poll is the one described.
  const bool found = pollFor(parseSeconds(args[0]), [&] {
    windows = findTopWindows(MAIN_WINDOW_TITLE);
    return !windows.empty();
  });
  if (!found) {
    JsonObject line;
    line.utf8("kind", "timeout").utf8("waited_for", "window");
    printLine(line);
    return EXIT_TIMED_OUT;
  }
  printLine(describeWindow(windows.front(), windows.size()));
  return EXIT_DONE;
}

int waitRowsCommand(const Arguments& args) {
  if (args.size() != 2) {
    return EXIT_USAGE;
  }
  const int wanted = parseRow(args[0]);
  // The list handle is taken once, before waiting. If the main window is not there yet, this
  // throws at once instead of waiting.
  HWND list = firstListView(listControls(requireMainWindow()));
  int rows = 0;
  // rows keeps the last count seen, so the timeout line can show how far the list got.
  const bool reached = pollFor(parseSeconds(args[1]), [&] {
    rows = rowCount(list);
    return rows == wanted;
  });
  if (!reached) {
    JsonObject line;
    line.utf8("kind", "timeout").utf8("waited_for", "rows").number("wanted", wanted).number("rows", rows);
    printLine(line);
    return EXIT_TIMED_OUT;
  }
  printLine(describeList(readList(list)));
  return EXIT_DONE;
}

int waitTextCommand(const Arguments& args) {
  if (args.size() != 2) {
    return EXIT_USAGE;
  }
  // A case-sensitive substring search over every control's text. The controls are listed again on
  // each poll, so controls created during the wait are seen.
  const std::wstring& wanted = args[0];
  HWND main = requireMainWindow();
  ControlInfo match;
  const bool seen = pollFor(parseSeconds(args[1]), [&] {
    for (const ControlInfo& control : listControls(main)) {
      if (control.text.find(wanted) != std::wstring::npos) {
        // The first matching control in enumeration order wins.
        match = control;
        return true;
      }
    }
    return false;
  });
  if (!seen) {
    JsonObject line;
    line.utf8("kind", "timeout").utf8("waited_for", "text").text("text", wanted);
    printLine(line);
    return EXIT_TIMED_OUT;
  }
  printLine(describeControl(match));
  return EXIT_DONE;
}

}  // namespace zorvi::room
