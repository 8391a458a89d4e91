#pragma once
// What the endpoints of a keyed room share: the platform's crypto, the room's keys, and the count
// of what they refused. Refusals go to the diagnostic log with their reasons and running count,
// never to the operator, connections and datagrams each as RefusalLog says (a line each for the
// first few of an interval, then one line summing up the rest, so that a flood cannot fill the
// log). The counts are exact either way. Any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "roomkey/Crypto.h"
#include "roomkey/OwnNonces.h"
#include "roomkey/RoomKey.h"
#include "session/RefusalLog.h"

namespace zorvi {

inline constexpr std::string_view TEXT_KEY_NOT_DERIVED = "系统未能从密钥生成房间密钥";

// The room key of a key file's material, derived now (a passphrase: under a second; a generated
// key: at once), with a log line saying from which file (`keyFile`, GBK), from which form and how
// long it took; nothing when the platform fails.
std::optional<RoomKey> deriveLoggedRoomKey(Crypto& crypto, const KeyMaterial& material, std::string_view keyFile);

class KeyedRoom {
 public:
  // `crypto` must outlive the room.
  KeyedRoom(Crypto& crypto, RoomKey key) : crypto_(crypto), key_(std::move(key)) {}

  Crypto& crypto() const { return crypto_; }
  const RoomKey& key() const { return key_; }
  // The handshake nonces the program's connections have out: one room per program.
  OwnNonces& ownNonces() { return ownNonces_; }

  // `peer` is "address:port", `from` an address; `reason` is English.
  void refuseConnection(std::string_view peer, std::string_view reason);
  void refuseDatagram(std::string_view from, std::string_view reason);
  // Writes the summaries of refusals held back, once their interval is over. The listening
  // endpoint calls it every second or so.
  void logHeldRefusals();

  std::uint64_t refusedConnections() const { return refusedConnections_.load(); }
  std::uint64_t refusedDatagrams() const { return refusedDatagrams_.load(); }

 private:
  void refuse(RefusalLog& log, std::atomic<std::uint64_t>& refused, std::string_view peer, std::string_view reason);

  Crypto& crypto_;
  const RoomKey key_;
  OwnNonces ownNonces_;
  std::atomic<std::uint64_t> refusedConnections_{0};
  std::atomic<std::uint64_t> refusedDatagrams_{0};
  std::mutex refusalLogMutex_;  // guards both logs
  RefusalLog connectionRefusals_{Refused::Connections};
  RefusalLog datagramRefusals_{Refused::Datagrams};
};

}  // namespace zorvi
