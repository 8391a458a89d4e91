#pragma once
// From the passphrase every machine of a room shares to the keys its datagrams and connections
// use: PBKDF2-HMAC-SHA256 (fixed salt naming the program and the format version) gives the
// 32-byte room key, HKDF-SHA256 two separate subkeys from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "roomkey/Crypto.h"

namespace zorvi {

inline constexpr std::string_view ROOM_KEY_SALT = "Zorvi Sync room key, format 1";
// About 0.1-0.3 s once at start on a lab machine (BENCHMARKS.md, "Room key").
inline constexpr std::uint32_t ROOM_KEY_ITERATIONS = 200000;

struct RoomKey {
  std::string datagramKey;    // 32 bytes: tags on scan and disconnect datagrams
  std::string connectionKey;  // 32 bytes: handshake proofs and per-connection frame keys
};

// Nothing when the platform fails.
std::optional<RoomKey> deriveRoomKey(Crypto& crypto, std::string_view passphrase,
                                     std::uint32_t iterations = ROOM_KEY_ITERATIONS);

}  // namespace zorvi
