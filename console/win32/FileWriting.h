#pragma once
// A file opened for writing, as the screenshot and the export create them: write access only, not
// shared, sequential writing, closed when the object goes. GBK path, converted with code page 936.
// A file that cannot be created, written or discarded is logged with the system's reason.

#include <windows.h>

#include <cstdint>
#include <span>
#include <string>

#include "console/ByteSink.h"
#include "platform/win32/Ownership.h"

namespace zorvi {

enum class FileCreation {
  ReplaceExisting,  // an existing file of that name is replaced
  NewOnly,          // fails when something of that name exists
};

class NewFile final : public ByteSink {
 public:
  NewFile(const std::string& path, FileCreation creation);

  bool isOpen() const { return static_cast<bool>(handle_); }
  bool write(std::span<const std::uint8_t> bytes) override;
  // Closes and deletes the file, for a write that failed half way.
  void discard();

 private:
  std::wstring path_;
  UniqueHandle handle_;
};

}  // namespace zorvi
