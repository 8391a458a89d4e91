#include "console/win32/Win32CollectedFiles.h"

#include <windows.h>

#include <cstdint>
#include <span>

#include "console/win32/FileWriting.h"
#include "platform/win32/LastError.h"
#include "platform/win32/WideText.h"

namespace zorvi {

bool Win32CollectedFiles::createFolder(const std::string& path) {
  const std::wstring wide = wideFromGbk(path);
  if (CreateDirectoryW(wide.c_str(), nullptr)) {
    return true;
  }
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (error == ERROR_ALREADY_EXISTS && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return true;
  }
  logFailure("CreateDirectoryW(" + path + ")", error);
  return false;
}

bool Win32CollectedFiles::writeFile(const std::string& path, std::string_view bytes) {
  NewFile file(path, FileCreation::ReplaceExisting);
  if (!file.isOpen()) {
    return false;
  }
  if (!file.write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))) {
    file.discard();
    return false;
  }
  return true;
}

}  // namespace zorvi
