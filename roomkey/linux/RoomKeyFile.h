#pragma once
// Which room key file this run of the Linux agent uses and what it holds: the file named on the
// command line by KEY_FILE_OPTION_NARROW, else ZorviSync.key beside the agent's binary when there is
// one. No such file is an open room; a file that is there but cannot be used is a reason to stop,
// never to run open. Paths are UTF-8, as Linux names files.

#include <optional>
#include <string>
#include <vector>

#include "roomkey/KeyFile.h"

namespace zorvi {

struct RoomKeyFilePath {
  std::string path;        // the file used or refused (UTF-8)
  KeyFileReading reading;  // its passphrase, or why it cannot be used (GBK)
};

// Nothing in an open room. `arguments`: the program's arguments after its own name.
std::optional<RoomKeyFilePath> findRoomKeyFile(const std::vector<std::string>& arguments,
                                               const std::string& programFolder);

// The file's passphrase, or why there is none: cannot be opened or read (with errno and its
// text), or what readKeyFile finds wrong with its content.
KeyFileReading readRoomKeyFile(const std::string& path);

}  // namespace zorvi
