/*
 * Finds top-level windows and dialogs by enumeration, and reads the controls of another process
 * into ControlInfo records. Each enumeration callback receives a search structure or vector
 * through its LPARAM, appends the matches, and returns TRUE so the enumeration runs to the end.
 * Control texts are read through sendBounded, so a window that fails to answer in time raises
 * ProbeError. Titles and class names are read without sending a message. Class names are compared
 * through isClass, which ignores case, after classOf strips any version prefix.
 */
#include "WindowQueries.h"

#include "ProbeError.h"

namespace zorvi::room {
namespace {

// The class of standard dialogs such as message boxes and file dialogs.
constexpr std::wstring_view DIALOG_CLASS = L"#32770";

struct TopSearch {
  std::wstring_view title;
  std::vector<HWND> found;
};

BOOL CALLBACK collectTitled(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<TopSearch*>(context);
  // Dialogs are skipped, so a message box carrying the same title is never taken for the searched
  // window.
  if (!isClass(classOf(window), DIALOG_CLASS) && titleOf(window) == search->title) {
    search->found.push_back(window);
  }
  return TRUE;
}

BOOL CALLBACK collectChild(HWND window, LPARAM context) {
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

struct DialogSearch {
  DWORD processId;
  // Lets one callback serve both dialogsOfProcess and dialogsOfOtherProcesses.
  bool ofThatProcess;  // else of every process but that one
  std::vector<HWND> found;
};

BOOL CALLBACK collectDialog(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<DialogSearch*>(context);
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  // Compares two bools: with ofThatProcess true, only windows of processId pass; with it false,
  // only the windows of every other process pass.
  if ((processId == search->processId) == search->ofThatProcess && IsWindowVisible(window) &&
      isClass(classOf(window), DIALOG_CLASS)) {
    search->found.push_back(window);
  }
  return TRUE;
}

}  // namespace

LRESULT sendBounded(HWND window, UINT message, WPARAM wParam, LPARAM lParam, const char* what) {
  DWORD_PTR result = 0;
  // With SMTO_ABORTIFHUNG the call returns at once for a window the system considers hung, instead
  // of waiting out SEND_TIMEOUT_MS. Both outcomes throw.
  if (SendMessageTimeoutW(window, message, wParam, lParam, SMTO_ABORTIFHUNG, SEND_TIMEOUT_MS, &result) == 0) {
    throw ProbeError(std::string("no answer to ") + what + " (error " + std::to_string(GetLastError()) + ")");
  }
  return static_cast<LRESULT>(result);
}

std::wstring classOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  // GetClassNameW returns 0 on failure, which gives an empty string instead of an error.
  std::wstring text(name, static_cast<std::size_t>(length > 0 ? length : 0));
  // Classes registered for version 6 of the common controls may carry a "<version>!" prefix.
  const std::size_t bang = text.find(L'!');
  return bang == std::wstring::npos ? text : text.substr(bang + 1);
}

bool isClass(const std::wstring& className, std::wstring_view expected) {
  // The final TRUE makes the comparison ignore case.
  return CompareStringOrdinal(className.data(), static_cast<int>(className.size()), expected.data(),
                              static_cast<int>(expected.size()), TRUE) == CSTR_EQUAL;
}

std::wstring titleOf(HWND window) {
  wchar_t title[512] = {};
  const int length = GetWindowTextW(window, title, 512);
  return std::wstring(title, static_cast<std::size_t>(length > 0 ? length : 0));
}

std::wstring textOf(HWND window) {
  // The text can change between the two messages. So the buffer holds length plus a terminator,
  // and the result is cut to the smaller of the copied count and length.
  const auto length = static_cast<std::size_t>(sendBounded(window, WM_GETTEXTLENGTH, 0, 0, "WM_GETTEXTLENGTH"));
  std::wstring text(length + 1, L'\0');
  const auto copied = static_cast<std::size_t>(
      sendBounded(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()), "WM_GETTEXT"));
  text.resize(copied < length ? copied : length);
  return text;
}

std::vector<HWND> findTopWindows(std::wstring_view title) {
  // Titles must be equal in full and in case.
  TopSearch search{title, {}};
  EnumWindows(collectTitled, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<ControlInfo> listControls(HWND top) {
  std::vector<HWND> handles;
  // All descendant handles are collected first and then read. One failing textOf throws and ends
  // the whole listing.
  EnumChildWindows(top, collectChild, reinterpret_cast<LPARAM>(&handles));
  std::vector<ControlInfo> controls;
  controls.reserve(handles.size());
  for (HWND handle : handles) {
    ControlInfo info;
    info.handle = handle;
    info.parent = GetParent(handle);
    info.className = classOf(handle);
    info.text = textOf(handle);
    info.enabled = IsWindowEnabled(handle) != FALSE;
    info.visible = IsWindowVisible(handle) != FALSE;
    info.style = GetWindowLongW(handle, GWL_STYLE);
    RECT onScreen{};
    GetWindowRect(handle, &onScreen);
    info.onScreen = POINT{onScreen.left, onScreen.top};
    info.inClient = onScreen;
    // RECT is laid out as two POINTs, so casting it and passing 2 maps both corners from screen
    // coordinates into top's client coordinates.
    MapWindowPoints(nullptr, top, reinterpret_cast<POINT*>(&info.inClient), 2);
    controls.push_back(std::move(info));
  }
  return controls;
}

const ControlInfo* findControl(const std::vector<ControlInfo>& controls, std::wstring_view className,
                               std::wstring_view text) {
  for (const ControlInfo& control : controls) {
    // The class is compared ignoring case, while the text must match exactly.
    if (isClass(control.className, className) && control.text == text) {
      return &control;
    }
  }
  return nullptr;
}

std::vector<HWND> dialogsOfProcess(HWND window) {
  // processId starts at 0 and is filled in by GetWindowThreadProcessId before the search begins.
  DialogSearch search{0, true, {}};
  GetWindowThreadProcessId(window, &search.processId);
  EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> dialogsOfOtherProcesses() {
  // The probe's own id, with ofThatProcess false, selects the dialogs of every other process.
  DialogSearch search{GetCurrentProcessId(), false, {}};
  EnumWindows(collectDialog, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace zorvi::room
