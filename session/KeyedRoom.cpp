#include "session/KeyedRoom.h"

#include <chrono>

#include "platform/Log.h"

namespace zorvi {

std::optional<RoomKey> deriveLoggedRoomKey(Crypto& crypto, const KeyMaterial& material, std::string_view keyFile) {
  const auto started = std::chrono::steady_clock::now();
  std::optional<RoomKey> key = deriveRoomKey(crypto, material);
  if (key) {
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    logEvent("room key", "a keyed room (key file " + std::string(keyFile) + ", derived in " +
                             std::to_string(took.count()) + " ms from " +
                             (material.form == KeyMaterial::Form::Generated ? "a generated key" : "a passphrase") +
                             ")");
  }
  return key;
}

void KeyedRoom::refuseConnection(std::string_view peer, std::string_view reason) {
  refuse(connectionRefusals_, refusedConnections_, peer, reason);
}

void KeyedRoom::refuseDatagram(std::string_view from, std::string_view reason) {
  refuse(datagramRefusals_, refusedDatagrams_, from, reason);
}

void KeyedRoom::refuse(RefusalLog& log, std::atomic<std::uint64_t>& refused, std::string_view peer,
                       std::string_view reason) {
  const std::lock_guard lock(refusalLogMutex_);
  const std::uint64_t count = ++refused;
  for (const std::string& line : log.refused(peer, reason, count, std::chrono::steady_clock::now())) {
    logEvent("room key", line);
  }
}

void KeyedRoom::logHeldRefusals() {
  const std::lock_guard lock(refusalLogMutex_);
  const auto now = std::chrono::steady_clock::now();
  if (const std::optional<std::string> line = connectionRefusals_.due(refusedConnections_.load(), now)) {
    logEvent("room key", *line);
  }
  if (const std::optional<std::string> line = datagramRefusals_.due(refusedDatagrams_.load(), now)) {
    logEvent("room key", *line);
  }
}

}  // namespace zorvi
