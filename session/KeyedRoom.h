#pragma once
// What the endpoints of a keyed room share: the platform's crypto, the room's keys, and the count
// of what they refused. Every refusal goes to the diagnostic log with its reason and its running
// count, never to the operator. Any thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "roomkey/Crypto.h"
#include "roomkey/OwnNonces.h"
#include "roomkey/RoomKey.h"

namespace zorvi {

inline constexpr std::string_view TEXT_KEY_NOT_DERIVED = "系统未能从密钥生成房间密钥";

// The room key of a key file's passphrase, derived now (a few tenths of a second), with a log line
// saying from which file (`keyFile`, GBK) and how long it took; nothing when the platform fails.
std::optional<RoomKey> deriveLoggedRoomKey(Crypto& crypto, std::string_view passphrase, std::string_view keyFile);

class KeyedRoom {
 public:
  // `crypto` must outlive the room.
  KeyedRoom(Crypto& crypto, RoomKey key) : crypto_(crypto), key_(std::move(key)) {}

  Crypto& crypto() const { return crypto_; }
  const RoomKey& key() const { return key_; }
  // The handshake nonces the program's connections have out: one room per program.
  OwnNonces& ownNonces() { return ownNonces_; }

  // `peer` is "address:port"; `reason` is English.
  void refuseConnection(std::string_view peer, std::string_view reason);
  void refuseDatagram(std::string_view reason);

  std::uint64_t refusedConnections() const { return refusedConnections_.load(); }
  std::uint64_t refusedDatagrams() const { return refusedDatagrams_.load(); }

 private:
  Crypto& crypto_;
  const RoomKey key_;
  OwnNonces ownNonces_;
  std::atomic<std::uint64_t> refusedConnections_{0};
  std::atomic<std::uint64_t> refusedDatagrams_{0};
};

}  // namespace zorvi
