#pragma once
// Which room key file this run uses and what it holds: the file named on the command line by the
// key file option, else KEY_FILE_NAME in the program's folder when there is one. No such file is an
// open room; a file that is there but cannot be used is a reason to stop, never to run open.
// The same on every system: only asking whether a path names anything and reading a file are the
// system's (KeyFileSystem), in its own path type: std::wstring on Windows, UTF-8 std::string on Linux.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "roomkey/KeyFile.h"

namespace zorvi {

// The first line is all that counts; more than this is not a key file.
inline constexpr std::size_t KEY_FILE_READ_LIMIT = 64 * 1024;

// A file's first bytes, or which step failed with the system's error as that system states it.
struct FileBytes {
  enum class Failure { None, Opening, Reading };
  std::string bytes;
  Failure failure = Failure::None;
  std::string systemError;  // GBK, with a failure: "5" on Windows, "13 Permission denied" on Linux
};

template <typename Path>
class KeyFileSystem {
 public:
  virtual ~KeyFileSystem() = default;
  // True only when the system says nothing is at `path`; a folder there, a path it cannot look into
  // or any other error counts as something there, which is then read and refused.
  virtual bool isMissing(const Path& path) = 0;
  // The file's first `limit` bytes (all of a shorter file), or why not.
  virtual FileBytes readAtMost(const Path& path, std::size_t limit) = 0;
};

template <typename Path>
struct RoomKeyFile {
  Path path;               // the file used or refused
  KeyFileReading reading;  // its passphrase, or why it cannot be used (GBK)
};

// KEY_FILE_NAME in the program's folder (given with or without its trailing separator). Defined for
// std::wstring (Windows: either slash ends a folder) and std::string (Linux) paths.
template <typename Path>
Path keyFileBeside(const Path& programFolder);

// Nothing in an open room. `arguments`: the program's arguments after its own name;
// `programFolder`: the program's folder, with or without its trailing separator.
// Defined for std::wstring and std::string paths.
template <typename Path>
std::optional<RoomKeyFile<Path>> findRoomKeyFile(const std::vector<Path>& arguments, const Path& programFolder,
                                                 KeyFileSystem<Path>& files);

}  // namespace zorvi
