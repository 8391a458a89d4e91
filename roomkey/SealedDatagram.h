#pragma once
// Scan and disconnect datagrams of a keyed room. The datagram's text stays as it is, behind a
// small header of the sender's run, and the whole is framed by a magic, a random nonce and an
// HMAC-SHA256 tag over everything before the tag:
//
//   "ZSD1" (4 bytes) | nonce (16 random bytes) | run (8 random bytes) | count (8 bytes, big-endian)
//     | datagram text | tag (32 bytes)
//
// The run is drawn once per DatagramSeal (one per start of the program's datagram endpoint); the count
// goes up by one with every datagram it seals, so one sweep, sealed once and sent to every subnet,
// carries one count. A keyed machine takes a datagram only when its tag is right under the room's
// datagram key, it is not its own (same run), its nonce is not among the ones it remembers
// (ReplayMemory) and its count is above the highest one taken from that run (RunMemory). An
// unkeyed machine reads a sealed datagram as neither a scan nor a disconnect. A datagram larger
// than MAX_SEALED_DATAGRAM_BYTES is refused before its tag is computed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "roomkey/Crypto.h"

namespace zorvi {

inline constexpr std::string_view SEALED_DATAGRAM_MAGIC = "ZSD1";
inline constexpr std::size_t DATAGRAM_NONCE_BYTES = 16;
inline constexpr std::size_t DATAGRAM_RUN_BYTES = 8;
inline constexpr std::size_t DATAGRAM_COUNT_BYTES = 8;
inline constexpr std::size_t REPLAY_MEMORY_NONCES = 4096;
inline constexpr std::size_t RUN_MEMORY_RUNS = 32;
// The largest datagram the program seals is a scan of about 100 bytes (a 15-character address);
// anything over this bound is no datagram of ours and costs no HMAC.
inline constexpr std::size_t MAX_SEALED_DATAGRAM_BYTES = 512;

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

// The highest count taken from each of the last `capacity` runs heard from; the run heard from
// least recently is forgotten first.
class RunMemory {
 public:
  explicit RunMemory(std::size_t capacity = RUN_MEMORY_RUNS) : capacity_(capacity) {}
  // True when `count` is above the highest one taken from `run` (and remembers it as the highest
  // from now on); false when it is not.
  bool advance(const std::string& run, std::uint64_t count);

 private:
  std::size_t capacity_;
  std::deque<std::pair<std::string, std::uint64_t>> runs_;  // least recently heard from first
};

enum class DatagramVerdict { Taken, NotSealed, Oversized, WrongTag, Own, Replayed, Stale };

struct OpenedDatagram {
  DatagramVerdict verdict = DatagramVerdict::NotSealed;
  std::string text;  // the datagram text when Taken, else empty
};

// Seals on any thread; opens on one thread (the network thread), which owns the memories.
class DatagramSeal {
 public:
  // `crypto` must outlive the seal; `datagramKey` is RoomKey::datagramKey.
  DatagramSeal(Crypto& crypto, std::string datagramKey, std::size_t replayCapacity = REPLAY_MEMORY_NONCES);

  DatagramSeal(const DatagramSeal&) = delete;
  DatagramSeal& operator=(const DatagramSeal&) = delete;

  // The sealed datagram under the next count, or empty text when the platform fails or the
  // result would exceed MAX_SEALED_DATAGRAM_BYTES (nothing is sent then).
  std::string seal(std::string_view text);
  OpenedDatagram open(std::string_view datagram);

 private:
  Crypto& crypto_;
  const std::string key_;
  const std::string run_;  // empty when the platform gave no random bytes: nothing is sealed then
  std::atomic<std::uint64_t> sealed_{0};
  ReplayMemory seen_;
  RunMemory runs_;
};

// A short English reason for the diagnostic log, e.g. "its tag does not match the room key".
std::string_view describe(DatagramVerdict verdict);

}  // namespace zorvi
