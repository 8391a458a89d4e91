// A stand-in for a Windows system tool (netsh, schtasks, icacls) whose Wine version does nothing
// or fails: it appends its own command line, as UTF-8, to "<its name>.calls" beside it and exits
// with 0, as the real tool does when it succeeds. The installer tests read back what the package
// ran, with which arguments and in which order.
#include <windows.h>

#include <string>

namespace {

std::wstring ownPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::string utf8FromWide(const std::wstring& text) {
  const int wide = static_cast<int>(text.size());
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace

int wmain() {
  std::wstring callsPath = ownPath();
  callsPath.replace(callsPath.find_last_of(L'.'), std::wstring::npos, L".calls");
  const HANDLE calls = CreateFileW(callsPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (calls == INVALID_HANDLE_VALUE) {
    return 1;
  }
  const std::string line = utf8FromWide(GetCommandLineW()) + "\n";
  DWORD written = 0;
  const BOOL wroteAll = WriteFile(calls, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
                        written == line.size();
  CloseHandle(calls);
  return wroteAll ? 0 : 1;
}
