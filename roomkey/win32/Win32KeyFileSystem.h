#pragma once
// The key file lookup's view of Windows: wide paths, the attributes for "nothing there", and one
// ReadFile of the file's first bytes. Errors are the system's error codes.

#include <string>

#include "roomkey/RoomKeyFile.h"

namespace zorvi {

class Win32KeyFileSystem final : public KeyFileSystem<std::wstring> {
 public:
  // Only ERROR_FILE_NOT_FOUND is missing: a missing folder on the way is something to refuse.
  bool isMissing(const std::wstring& path) override;
  FileBytes readAtMost(const std::wstring& path, std::size_t limit) override;
};

}  // namespace zorvi
