/*
 * Turns Windows error codes and HRESULTs into GBK log lines under "windows". Both describe
 * functions share failureLine and differ only in printing the code as decimal or hex.
 */
#include "platform/win32/LastError.h"

#include <cstdio>

#include "platform/Log.h"
#include "platform/win32/Ownership.h"
#include "platform/win32/WideText.h"

namespace zorvi {
namespace {

// "<call> failed: <code> (<the system's text>)", without the brackets when the system has no text.
std::string failureLine(std::string_view call, const std::string& code, DWORD error) {
  const std::string message = systemErrorText(error);
  std::string line(call);
  line.append(" failed: ").append(code);
  if (!message.empty()) {
    line.append(" (").append(message).append(")");
  }
  return line;
}

}  // namespace

std::string systemErrorText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // Frees the buffer FormatMessageW allocated. On failure, text stays null and length is zero, so
  // the message comes out empty.
  const UniqueLocalMemory allocated(text);
  std::wstring message(text != nullptr ? text : L"", length);
  // Trailing CR, LF and spaces are stripped so the text stays on one log line.
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  return gbkFromWide(message);
}

std::string describeFailure(std::string_view call, DWORD error) {
  return failureLine(call, std::to_string(error), error);
}

std::string describeComFailure(std::string_view call, HRESULT result) {
  char code[16];
  // Prints eight hex digits, e.g. E_FAIL as 0x80004005; the same bits are looked up as a system
  // code.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(static_cast<DWORD>(result)));
  return failureLine(call, code, static_cast<DWORD>(result));
}

void logLastError(std::string_view call) {
  // Read before logging and set back after it, so callers still see their own error.
  const DWORD error = GetLastError();
  logFailure(call, error);
  SetLastError(error);
}

void logFailure(std::string_view call, DWORD error) { logEvent("windows", describeFailure(call, error)); }

void logComFailure(std::string_view call, HRESULT result) { logEvent("windows", describeComFailure(call, result)); }

}  // namespace zorvi
