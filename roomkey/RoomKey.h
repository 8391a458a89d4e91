#pragma once
// From what every machine of a room shares to the keys its datagrams and connections use. A
// passphrase is stretched by PBKDF2-HMAC-SHA256 (a salt naming the program and the format version,
// and the room when the key file names one) into the 32-byte room key; a generated key is already
// 32 random bytes and is the room key as it is. HKDF-SHA256 derives two separate subkeys from it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "roomkey/Crypto.h"
#include "roomkey/KeyMaterial.h"

namespace zorvi {

inline constexpr std::string_view ROOM_KEY_SALT = "Zorvi Sync room key, format 2";
// About 0.3-0.9 s once at start on a lab machine (BENCHMARKS.md, "Room key"): each offline guess
// at a passphrase costs the same.
inline constexpr std::uint32_t ROOM_KEY_ITERATIONS = 600000;

struct RoomKey {
  std::string datagramKey;    // 32 bytes: tags on scan and disconnect datagrams
  std::string connectionKey;  // 32 bytes: handshake proofs and per-connection frame keys
};

// PBKDF2's salt: ROOM_KEY_SALT alone without a room name, else ROOM_KEY_SALT, a line end and the
// name (no name holds a line end, so no two rooms share a salt).
std::string roomKeySalt(std::string_view roomName);

// The room's keys; a passphrase takes `iterations` of PBKDF2, a generated key none (and must be 32
// bytes). Nothing when the platform fails or a generated key has another length.
std::optional<RoomKey> deriveRoomKey(Crypto& crypto, const KeyMaterial& material,
                                     std::uint32_t iterations = ROOM_KEY_ITERATIONS);
// The same for a one-line passphrase file: no room name.
std::optional<RoomKey> deriveRoomKey(Crypto& crypto, std::string_view passphrase,
                                     std::uint32_t iterations = ROOM_KEY_ITERATIONS);

}  // namespace zorvi
