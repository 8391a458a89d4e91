#include "console/linux/AgentRoomKey.h"

#include <iostream>

#include "platform/GbkText.h"
#include "platform/Log.h"
#include "roomkey/linux/LinuxKeyFileSystem.h"

namespace zorvi {
namespace {

void refuse(const std::string& path, std::string_view reason) {
  logEvent("room key", "the key file " + gbkFromUtf8(path) + " cannot be used: " + std::string(reason) +
                           "; the agent does not start");
  std::cerr << "zorvi-agent: the room key file " << path << " cannot be used: " << utf8FromGbk(reason)
            << "; the agent does not start" << std::endl;
}

}  // namespace

AgentRoomKey::AgentRoomKey(const std::vector<std::string>& arguments, const std::string& programFolder) {
  LinuxKeyFileSystem files;
  const std::optional<RoomKeyFile<std::string>> file = findRoomKeyFile(arguments, programFolder, files);
  if (!file) {
    logEvent("room key", "no key file: an open room");
    return;
  }
  if (!file->reading.problem.empty()) {
    refuse(file->path, file->reading.problem);
    refused_ = true;
    return;
  }
  std::optional<RoomKey> key = deriveLoggedRoomKey(crypto_, file->reading.passphrase, gbkFromUtf8(file->path));
  if (!key) {
    refuse(file->path, TEXT_KEY_NOT_DERIVED);
    refused_ = true;
    return;
  }
  room_.emplace(crypto_, std::move(*key));
}

}  // namespace zorvi
