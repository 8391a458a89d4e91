/*
 * Finds and reads the Linux agent's room key file: the path given by the key file option, else
 * KEY_FILE_NAME in the program's folder. A named path is always read, so one that is absent is
 * reported as a failure to open; the one in the folder is read only when access() finds something
 * there.
 */
#include "roomkey/linux/RoomKeyFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/GbkText.h"

namespace zorvi {
namespace {

// The first line is all that counts; more than this is not a key file.
constexpr std::size_t KEY_FILE_READ_LIMIT = 64 * 1024;

constexpr std::string_view TEXT_CANNOT_OPEN = "无法打开（系统错误 ";
constexpr std::string_view TEXT_CANNOT_READ = "无法读取（系统错误 ";
constexpr std::string_view TEXT_ERROR_TAIL = "）";

std::string systemError(std::string_view head, int error) {
  return std::string(head) + std::to_string(error) + " " + gbkFromUtf8(std::strerror(error)) +
         std::string(TEXT_ERROR_TAIL);
}

}  // namespace

std::optional<RoomKeyFilePath> findRoomKeyFile(const std::vector<std::string>& arguments,
                                               const std::string& programFolder) {
  if (std::optional<std::string> named = keyFileOption(arguments)) {
    return RoomKeyFilePath{*named, readRoomKeyFile(*named)};
  }
  std::string besideProgram = programFolder;
  // An empty folder adds no slash and leaves the bare file name, relative to the working
  // directory.
  if (!besideProgram.empty() && besideProgram.back() != '/') {
    besideProgram += '/';
  }
  besideProgram += KEY_FILE_NAME;
  if (::access(besideProgram.c_str(), F_OK) != 0 && errno == ENOENT) {
    return std::nullopt;
  }
  KeyFileReading reading = readRoomKeyFile(besideProgram);
  return RoomKeyFilePath{std::move(besideProgram), std::move(reading)};
}

KeyFileReading readRoomKeyFile(const std::string& path) {
  const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) {
    return {{}, systemError(TEXT_CANNOT_OPEN, errno)};
  }
  std::string content;
  char buffer[4096];
  int error = 0;
  while (content.size() < KEY_FILE_READ_LIMIT) {
    // Each read asks for a full buffer, so content can exceed the limit by up to 4095 bytes; the
    // resize below trims it.
    const ssize_t got = ::read(file, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      // errno is kept here because close() below may change it.
      error = errno;
      break;
    }
    if (got == 0) {
      break;
    }
    content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(file);
  if (error != 0) {
    return {{}, systemError(TEXT_CANNOT_READ, error)};
  }
  content.resize(std::min(content.size(), KEY_FILE_READ_LIMIT));
  return readKeyFile(content);
}

}  // namespace zorvi
