#include "console/linux/AgentRoomKey.h"

#include <chrono>
#include <iostream>

#include "diagnostics/Diagnostics.h"
#include "protocol/posix/Utf8Text.h"
#include "roomkey/RoomKey.h"
#include "roomkey/linux/RoomKeyFile.h"

namespace zorvi {
namespace {

constexpr std::string_view TEXT_KEY_NOT_DERIVED = "系统未能从密钥生成房间密钥";

void refuse(const std::string& path, std::string_view reason) {
  logEvent("room key", "the key file " + gbkFromUtf8(path) + " cannot be used: " + std::string(reason) +
                           "; the agent does not start");
  std::cerr << "zorvi-agent: the room key file " << path << " cannot be used: " << utf8FromGbk(reason)
            << "; the agent does not start" << std::endl;
}

}  // namespace

AgentRoomKey::AgentRoomKey(const std::vector<std::string>& arguments, const std::string& programFolder) {
  const std::optional<RoomKeyFilePath> file = findRoomKeyFile(arguments, programFolder);
  if (!file) {
    logEvent("room key", "no key file: an open room");
    return;
  }
  if (!file->reading.problem.empty()) {
    refuse(file->path, file->reading.problem);
    refused_ = true;
    return;
  }
  const auto started = std::chrono::steady_clock::now();
  std::optional<RoomKey> key = deriveRoomKey(crypto_, file->reading.passphrase);
  if (!key) {
    refuse(file->path, TEXT_KEY_NOT_DERIVED);
    refused_ = true;
    return;
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  logEvent("room key", "a keyed room (key file " + gbkFromUtf8(file->path) + ", derived in " +
                           std::to_string(took.count()) + " ms)");
  room_.emplace(crypto_, std::move(*key));
}

}  // namespace zorvi
