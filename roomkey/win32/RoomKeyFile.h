#pragma once
// Which room key file this run uses and what it holds: the file named on the command line by
// KEY_FILE_OPTION, else ZorviSync.key in the program's folder when there is one. No such file is
// an open room; a file that is there but cannot be used is a reason to stop, never to run open.

#include <optional>
#include <string>
#include <vector>

#include "roomkey/KeyFile.h"

namespace zorvi {

struct RoomKeyFile {
  std::wstring path;       // the file used or refused
  KeyFileReading reading;  // its passphrase, or why it cannot be used (GBK)
};

// Nothing in an open room. `arguments`: the program's arguments after its own name.
std::optional<RoomKeyFile> findRoomKeyFile(const std::vector<std::wstring>& arguments,
                                           const std::wstring& programFolder);

// The file's passphrase, or why there is none: cannot be opened or read (with the system's
// error code), or what readKeyFile finds wrong with its content.
KeyFileReading readRoomKeyFile(const std::wstring& path);

}  // namespace zorvi
