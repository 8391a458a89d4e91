#pragma once
// The key file lookup's view of Linux: UTF-8 paths, access() for "nothing there", open() and read()
// of the file's first bytes. Errors are errno with its text.

#include <string>

#include "roomkey/RoomKeyFile.h"

namespace zorvi {

class LinuxKeyFileSystem final : public KeyFileSystem<std::string> {
 public:
  // Only ENOENT is missing: a path the agent may not look into is something to refuse.
  bool isMissing(const std::string& path) override;
  FileBytes readAtMost(const std::string& path, std::size_t limit) override;
};

}  // namespace zorvi
