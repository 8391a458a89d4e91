// zorvi_probe: reads and drives the program's main window from another process of the same Wine
// prefix, printing one JSON object per line. Run with no arguments for the command list.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <map>

#include "Commands.h"
#include "JsonLine.h"
#include "ProbeError.h"

namespace {

using zorvi::room::Arguments;
using Command = int (*)(const Arguments&);

// Maps each command word to the function that runs it. Lookup is an exact, case-sensitive match of
// the whole word, because std::map compares the wide strings ordinally.
const std::map<std::wstring, Command>& commandTable() {
  using namespace zorvi::room;
  // Built once on the first call, as a function-local static, so both lookups in runCommand search
  // the same table. A new command needs an entry here and its own line in USAGE, which is written
  // by hand.
  static const std::map<std::wstring, Command> table = {
      {L"dump", dumpCommand},
      {L"click", clickCommand},
      {L"tick", tickCommand},
      {L"untick", untickCommand},
      {L"settext", setTextCommand},
      {L"dblclick-profile", doubleClickProfileCommand},
      {L"close", closeCommand},
      {L"move", moveCommand},
      {L"dpichanged", dpiChangedCommand},
      {L"dismiss", dismissCommand},
      {L"savefile", saveFileCommand},
      {L"wait-window", waitWindowCommand},
      {L"wait-rows", waitRowsCommand},
      {L"wait-text", waitTextCommand},
      {L"watch-rows", watchRowsCommand},
      {L"net", netCommand},
      {L"clipboard", clipboardCommand},
      {L"click-boxes", clickBoxesCommand},
      {L"rescans", rescansCommand},
      {L"atoms", atomsCommand},
      {L"resources", resourcesCommand},
      {L"room-view", roomViewCommand},
      {L"room-click", roomClickCommand},
      {L"room-dblclick", roomDoubleClickCommand},
  };
  return table;
}

// Goes to stderr, never stdout, so a caller parsing the JSON lines on stdout never meets it. The
// exit codes listed at its end are the ones runCommand returns.
constexpr char USAGE[] =
    "usage: zorvi_probe <command> [arguments]\n"
    "  dump                       every control, the list (columns, rows, ticks), status panes,\n"
    "                             open boxes, pointer and left button\n"
    "  click <button text>        press an enabled button; returns at once\n"
    "  tick <row>|all             set check boxes (rows count from 0)\n"
    "  untick <row>|all           clear check boxes\n"
    "  settext <text>             replace the text of the edit box\n"
    "  dblclick-profile           double-click the profile line (STN_DBLCLK)\n"
    "  close                      ask the main window to close (WM_CLOSE)\n"
    "  move <x> <y>               move the main window on the screen\n"
    "  dpichanged <dpi> <x> <y> <width> <height>\n"
    "                             send WM_DPICHANGED with that DPI and suggested window rectangle\n"
    "  dismiss [seconds]          report and close a message box, waiting for one\n"
    "  savefile <path> [seconds]  type a path into the save dialog and save\n"
    "  wait-window <seconds>      wait for the main window\n"
    "  wait-rows <n> <seconds>    wait until the list has exactly n rows\n"
    "  wait-text <text> <seconds> wait until a control's text contains text\n"
    "  watch-rows <seconds> [button text]\n"
    "                             print every change of the list for that long (ms since start),\n"
    "                             pressing the button after the first sample\n"
    "  net                        host name and its IPv4 addresses as the program looks them up\n"
    "  clipboard                  the clipboard's text\n"
    "  click-boxes <button text> <count> <seconds>\n"
    "                             press the button count times, closing the box each press opens\n"
    "                             (waiting up to seconds for it); prints each kind of box and times\n"
    "  rescans <button text> <count> <seconds>\n"
    "                             press the scan button count times, each time waiting up to seconds\n"
    "                             until every listed machine is listed again on a new connection\n"
    "  atoms                      register a new unique window message; its number and how many\n"
    "                             registered names the session's table holds\n"
    "  resources                  GDI objects, USER objects and handles of the probe's own process\n"
    "                             as the system reports them, before and after making 16 of each\n"
    "  room-view                  the room view window, its controls (each machine's picture with\n"
    "                             its caption) and the enlarged view when one is open\n"
    "  room-click <button text>   press an enabled button of the room view\n"
    "  room-dblclick <text>       double-click the picture whose caption contains text\n"
    "exit codes: 0 done, 1 timed out, 2 usage or error\n";

// Picks the command named by argv[1], hands it the remaining words, and turns the outcome into the
// process exit code. Example: "zorvi_probe wait-rows 3 10" finds waitRowsCommand and passes it the
// two words "3" and "10".
int runCommand(int argc, wchar_t** argv) {
  // With no command word there is nothing to dispatch, so the usage text goes out and the usage
  // exit code comes back.
  if (argc < 2) {
    std::fputs(USAGE, stderr);
    return zorvi::room::EXIT_USAGE;
  }
  const auto entry = commandTable().find(argv[1]);
  if (entry == commandTable().end()) {
    std::fputs(USAGE, stderr);
    return zorvi::room::EXIT_USAGE;
  }
  // Built from the range after the command word, so args[0] in every command is the first word
  // after it. An empty range is allowed; each command decides whether to reject it.
  const Arguments args(argv + 2, argv + argc);
  try {
    const int code = entry->second(args);
    // Commands return EXIT_USAGE for a wrong number of words without printing anything, so the
    // usage text is added here on their behalf.
    if (code == zorvi::room::EXIT_USAGE) {
      std::fputs(USAGE, stderr);
    }
    return code;
  } catch (const zorvi::room::ProbeError& error) {
    zorvi::room::JsonObject line;
    line.utf8("kind", "error").utf8("message", error.what());
    zorvi::room::printLine(line);
    return zorvi::room::EXIT_USAGE;
  }
}

}  // namespace

// wmain receives the arguments as UTF-16, so button captions and other texts in any script reach
// the commands unchanged.
int wmain(int argc, wchar_t** argv) {
  // Places and sizes in physical pixels, as the program (which is DPI aware) sees them, not scaled
  // to a DPI-unaware caller.
  SetProcessDPIAware();
  // Lines end in LF alone, whatever the C runtime would make of them.
  _setmode(_fileno(stdout), _O_BINARY);
  // Both settings above take effect before any command reads window places or prints, because
  // dispatch only happens here.
  return runCommand(argc, argv);
}
