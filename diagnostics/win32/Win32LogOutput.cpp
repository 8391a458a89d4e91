/*
 * Finds, opens and writes the Windows log file: standardFolders lists candidate folders,
 * openInFirstWritable opens the log in the first one that accepts it, and the object then appends
 * UTF-8 text, reports size, rotates to the previous name and formats local timestamps.
 */
#include "diagnostics/win32/Win32LogOutput.h"

#include <cstdio>

#include "platform/win32/ExecutableFolder.h"

namespace zorvi {
namespace {

constexpr wchar_t LOG_NAME[] = L"ZorviSync.log";
constexpr wchar_t PREVIOUS_LOG_NAME[] = L"ZorviSync.1.log";
constexpr wchar_t PROGRAM_DATA_FOLDER[] = L"Zorvi Sync";

// Appends a backslash unless the folder already ends in either separator; an empty folder stays
// empty.
std::wstring withSeparator(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
    folder.push_back(L'\\');
  }
  return folder;
}

// A value longer than MAX_PATH makes the first call return the size needed with its terminator, so
// the buffer grows once and the call repeats; a missing variable, or one that still does not fit,
// gives empty text.
std::wstring environmentText(const wchar_t* name) {
  std::wstring value(MAX_PATH, L'\0');
  DWORD length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  if (length >= value.size()) {
    value.resize(length);
    length = GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
  }
  value.resize(length < value.size() ? length : 0);
  return value;
}

}  // namespace

std::vector<std::wstring> Win32LogOutput::standardFolders() {
  std::vector<std::wstring> folders;
  const std::wstring programData = environmentText(L"ProgramData");
  if (!programData.empty()) {
    folders.push_back(withSeparator(programData) + PROGRAM_DATA_FOLDER);
  }
  const std::wstring beside = executableFolder();
  if (!beside.empty()) {
    folders.push_back(beside);
  }
  return folders;
}

std::unique_ptr<Win32LogOutput> Win32LogOutput::openInFirstWritable(const std::vector<std::wstring>& folders) {
  for (const std::wstring& folder : folders) {
    CreateDirectoryW(folder.c_str(), nullptr);  // fails harmlessly when it exists
    const std::wstring path = withSeparator(folder) + LOG_NAME;
    UniqueHandle file = openForAppending(path);
    if (file) {
      return std::make_unique<Win32LogOutput>(path, std::move(file));
    }
  }
  return nullptr;
}

// std::size(LOG_NAME) counts the terminator (14), so the cut drops the last 13 characters:
// C:\D\ZorviSync.log becomes C:\D\ZorviSync.1.log.
Win32LogOutput::Win32LogOutput(std::wstring path, UniqueHandle file)
    : path_(std::move(path)),
      previousPath_(path_.substr(0, path_.size() - std::size(LOG_NAME) + 1) + PREVIOUS_LOG_NAME),
      file_(std::move(file)) {}

UniqueHandle Win32LogOutput::openForAppending(const std::wstring& path) {
  return UniqueHandle(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Reopens when rotation left no handle; a partial write counts as failure.
bool Win32LogOutput::append(std::string_view utf8Lines) {
  if (!file_) {
    file_ = openForAppending(path_);
  }
  DWORD written = 0;
  return file_ && WriteFile(file_.get(), utf8Lines.data(), static_cast<DWORD>(utf8Lines.size()), &written, nullptr) &&
         written == utf8Lines.size();
}

std::uint64_t Win32LogOutput::size() {
  LARGE_INTEGER bytes{};
  return file_ && GetFileSizeEx(file_.get(), &bytes) ? static_cast<std::uint64_t>(bytes.QuadPart) : 0;
}

// Closes the handle first so the file can be moved, replacing any older previous file; reopening
// then creates a fresh current file, or appends to the old one when the move failed.
bool Win32LogOutput::rotate() {
  file_.reset();
  const bool moved = MoveFileExW(path_.c_str(), previousPath_.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  file_ = openForAppending(path_);
  return moved && file_;
}

std::string Win32LogOutput::localTimeText(std::chrono::system_clock::time_point moment) {
  // FILETIME counts 100 ns steps from 1601-01-01; the system clock counts from 1970-01-01 (UTC).
  constexpr long long FILETIME_OF_1970 = 116444736000000000LL;
  const long long steps =
      FILETIME_OF_1970 + std::chrono::duration_cast<std::chrono::microseconds>(moment.time_since_epoch()).count() * 10;
  // Low and high halves of the 64-bit step count; precision below a microsecond is already
  // dropped.
  const FILETIME utc{static_cast<DWORD>(steps), static_cast<DWORD>(steps >> 32)};
  SYSTEMTIME universal{};
  SYSTEMTIME local{};
  // On a failed conversion the current local time stands in, not the moment given.
  if (!FileTimeToSystemTime(&utc, &universal) || !SystemTimeToTzSpecificLocalTime(nullptr, &universal, &local)) {
    GetLocalTime(&local);
  }
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", local.wYear, local.wMonth, local.wDay,
                local.wHour, local.wMinute, local.wSecond, local.wMilliseconds);
  return text;
}

unsigned long Win32LogOutput::threadNumber() { return GetCurrentThreadId(); }

}  // namespace zorvi
