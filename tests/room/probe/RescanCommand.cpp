// rescans: presses the scan button again and again, each time waiting until every machine listed
// before is listed again on a new connection (same addresses, each with another port, no
// duplicate row), and prints how long each took. One probe process for the whole series, so the
// list is looked at every poll interval without starting a probe each time.
#include <map>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Describe.h"
#include "Polling.h"
#include "ProbeError.h"

namespace zorvi::room {
namespace {

// Every row as address and port.
std::vector<std::pair<std::wstring, std::wstring>> rowsOf(HWND list) {
  std::vector<std::pair<std::wstring, std::wstring>> rows;
  for (const ListRow& row : readList(list).rows) {
    rows.emplace_back(row.cells.empty() ? L"" : row.cells[0], row.cells.size() < 2 ? L"" : row.cells[1]);
  }
  return rows;
}

// Address to port, or empty when two rows share an address.
std::map<std::wstring, std::wstring> portsByAddress(const std::vector<std::pair<std::wstring, std::wstring>>& rows) {
  std::map<std::wstring, std::wstring> ports;
  for (const auto& [address, port] : rows) {
    if (!ports.emplace(address, port).second) {
      return {};
    }
  }
  return ports;
}

std::vector<std::wstring> describeRows(const std::vector<std::pair<std::wstring, std::wstring>>& rows) {
  std::vector<std::wstring> texts;
  for (const auto& [address, port] : rows) {
    texts.push_back(address + L":" + port);
  }
  return texts;
}

bool listedAgain(const std::map<std::wstring, std::wstring>& before, const std::map<std::wstring, std::wstring>& now) {
  if (now.size() != before.size()) {
    return false;
  }
  for (const auto& [address, port] : before) {
    const auto found = now.find(address);
    if (found == now.end() || found->second == port) {
      return false;
    }
  }
  return true;
}

}  // namespace

int rescansCommand(const Arguments& args) {
  if (args.size() != 3) {
    return EXIT_USAGE;
  }
  const int count = parseCount(args[1]);
  const double seconds = parseSeconds(args[2]);
  HWND list = nullptr;
  HWND button = nullptr;
  for (const ControlInfo& control : listControls(requireMainWindow())) {
    if (isClass(control.className, L"SysListView32")) {
      list = control.handle;
    } else if (isClass(control.className, L"Button") && control.text == args[0]) {
      button = control.handle;
    }
  }
  if (list == nullptr || button == nullptr) {
    throw ProbeError("no list view, or no button \"" + utf8FromWide(args[0]) + "\"");
  }
  std::vector<long long> times;
  int exitCode = EXIT_DONE;
  while (static_cast<int>(times.size()) < count) {
    const auto rowsBefore = rowsOf(list);
    const std::map<std::wstring, std::wstring> before = portsByAddress(rowsBefore);
    if (before.empty()) {
      throw ProbeError("no rows to scan again, or a duplicate row");
    }
    if (!IsWindowEnabled(button) || !PostMessageW(button, BM_CLICK, 0, 0)) {
      throw ProbeError("cannot press \"" + utf8FromWide(args[0]) + "\"");
    }
    const ULONGLONG start = GetTickCount64();
    std::vector<std::pair<std::wstring, std::wstring>> rowsNow;
    if (!pollFor(seconds, [&] {
          rowsNow = rowsOf(list);
          return listedAgain(before, portsByAddress(rowsNow));
        })) {
      JsonObject line;
      line.utf8("kind", "timeout")
          .utf8("waited_for", "every machine listed again")
          .number("scan", static_cast<long long>(times.size()) + 1)
          .texts("rows_before", describeRows(rowsBefore))
          .texts("rows_last_seen", describeRows(rowsNow));
      printLine(line);
      exitCode = EXIT_TIMED_OUT;
      break;
    }
    times.push_back(static_cast<long long>(GetTickCount64() - start));
  }
  JsonObject end;
  end.utf8("kind", "rescans").number("done", static_cast<long long>(times.size())).numbers("ms", times);
  printLine(end);
  return exitCode;
}

}  // namespace zorvi::room
