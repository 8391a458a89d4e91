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
  const std::uint64_t count = ++refusedConnections_;
  logEvent("room key", "refused the connection with " + std::string(peer) + ": " + std::string(reason) + " (" +
                           std::to_string(count) + " connections refused so far)");
}

void KeyedRoom::refuseDatagram(std::string_view reason) {
  const std::uint64_t count = ++refusedDatagrams_;
  logEvent("room key", "ignored a datagram: " + std::string(reason) + " (" + std::to_string(count) +
                           " datagrams ignored so far)");
}

}  // namespace zorvi
