#include "roomkey/win32/Win32KeyFileSystem.h"

#include <windows.h>

#include <utility>

#include "platform/win32/Ownership.h"

namespace zorvi {

bool Win32KeyFileSystem::isMissing(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_FILE_NOT_FOUND;
}

FileBytes Win32KeyFileSystem::readAtMost(const std::wstring& path, std::size_t limit) {
  const UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    return {{}, FileBytes::Failure::Opening, std::to_string(GetLastError())};
  }
  std::string bytes(limit, '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(limit), &read, nullptr)) {
    return {{}, FileBytes::Failure::Reading, std::to_string(GetLastError())};
  }
  bytes.resize(read);
  return {std::move(bytes), FileBytes::Failure::None, {}};
}

}  // namespace zorvi
