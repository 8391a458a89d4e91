#pragma once
// What the endpoints of a keyed room share: the platform's crypto, the room's keys, and the count
// of what they refused. Every refusal goes to the diagnostic log with its reason and its running
// count, never to the operator. Any thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "roomkey/Crypto.h"
#include "roomkey/RoomKey.h"

namespace zorvi {

class KeyedRoom {
 public:
  // `crypto` must outlive the room.
  KeyedRoom(Crypto& crypto, RoomKey key) : crypto_(crypto), key_(std::move(key)) {}

  Crypto& crypto() const { return crypto_; }
  const RoomKey& key() const { return key_; }

  // `peer` is "address:port"; `reason` is English.
  void refuseConnection(std::string_view peer, std::string_view reason);
  void refuseDatagram(std::string_view reason);

  std::uint64_t refusedConnections() const { return refusedConnections_.load(); }
  std::uint64_t refusedDatagrams() const { return refusedDatagrams_.load(); }

 private:
  Crypto& crypto_;
  const RoomKey key_;
  std::atomic<std::uint64_t> refusedConnections_{0};
  std::atomic<std::uint64_t> refusedDatagrams_{0};
};

}  // namespace zorvi
