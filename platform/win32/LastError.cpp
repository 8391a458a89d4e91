#include "platform/win32/LastError.h"

#include "platform/Log.h"
#include "platform/win32/Ownership.h"
#include "platform/win32/WideText.h"

namespace zorvi {

std::string describeFailure(std::string_view call, DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  const UniqueLocalMemory allocated(text);
  std::wstring message(text != nullptr ? text : L"", length);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ')) {
    message.pop_back();
  }
  std::string line(call);
  line.append(" failed: ").append(std::to_string(error));
  if (!message.empty()) {
    line.append(" (").append(gbkFromWide(message)).append(")");
  }
  return line;
}

void logLastError(std::string_view call) {
  const DWORD error = GetLastError();
  logFailure(call, error);
  SetLastError(error);
}

void logFailure(std::string_view call, DWORD error) { logEvent("windows", describeFailure(call, error)); }

}  // namespace zorvi
