#pragma once
// The new room key's file on Linux: open() with O_CREAT | O_EXCL and mode 0600, so that it is
// closed to other users from the moment it exists whatever the umask, and never replaces a file.

#include <string>

#include "roomkey/NewRoomKey.h"

namespace zorvi {

class LinuxClosedFileMaker final : public ClosedFileMaker<std::string> {
 public:
  MadeFile makeClosed(const std::string& path, std::string_view bytes) override;
};

}  // namespace zorvi
