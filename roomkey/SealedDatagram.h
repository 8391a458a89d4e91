#pragma once
// Scan and disconnect datagrams of a keyed room. The datagram's text stays as it is, framed by a
// magic, a random nonce and an HMAC-SHA256 tag over everything before the tag:
//
//   "ZSD1" (4 bytes) | nonce (16 random bytes) | datagram text | tag (32 bytes)
//
// A keyed machine takes a datagram only when its tag is right under the room's datagram key and
// its nonce is not among the ones it remembers (ReplayMemory). An unkeyed machine reads a sealed
// datagram as neither a scan nor a disconnect.

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "roomkey/Crypto.h"

namespace zorvi {

inline constexpr std::string_view SEALED_DATAGRAM_MAGIC = "ZSD1";
inline constexpr std::size_t DATAGRAM_NONCE_BYTES = 16;
inline constexpr std::size_t REPLAY_MEMORY_NONCES = 4096;

// The nonces of the last `capacity` datagrams taken; the oldest is forgotten first.
class ReplayMemory {
 public:
  explicit ReplayMemory(std::size_t capacity = REPLAY_MEMORY_NONCES) : capacity_(capacity) {}
  // True when `nonce` is new (and remembers it from now on); false for a replay.
  bool remember(const std::string& nonce);

 private:
  std::size_t capacity_;
  std::deque<std::string> order_;
  std::unordered_set<std::string> known_;
};

enum class DatagramVerdict { Taken, NotSealed, WrongTag, Replayed };

struct OpenedDatagram {
  DatagramVerdict verdict = DatagramVerdict::NotSealed;
  std::string text;  // the datagram text when Taken, else empty
};

// Seals on any thread; opens on one thread (the network thread), which owns the replay memory.
class DatagramSeal {
 public:
  // `crypto` must outlive the seal; `datagramKey` is RoomKey::datagramKey.
  DatagramSeal(Crypto& crypto, std::string datagramKey, std::size_t replayCapacity = REPLAY_MEMORY_NONCES);

  // The sealed datagram, or empty text when the platform fails (nothing is sent then).
  std::string seal(std::string_view text) const;
  OpenedDatagram open(std::string_view datagram);

 private:
  Crypto& crypto_;
  const std::string key_;
  ReplayMemory seen_;
};

// A short English reason for the diagnostic log, e.g. "its tag does not match the room key".
std::string_view describe(DatagramVerdict verdict);

}  // namespace zorvi
