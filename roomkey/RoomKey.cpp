#include "roomkey/RoomKey.h"

#include "roomkey/Hkdf.h"

namespace zorvi {
namespace {

// The subkeys are separated by their labels alone: the room key is already uniformly random, so
// HKDF's extract step needs no salt of its own (RFC 5869, 3.1).
constexpr std::string_view DATAGRAM_KEY_LABEL = "zorvi datagram key";
constexpr std::string_view CONNECTION_KEY_LABEL = "zorvi connection key";

}  // namespace

std::optional<RoomKey> deriveRoomKey(Crypto& crypto, std::string_view passphrase, std::uint32_t iterations) {
  const std::string roomKey = crypto.pbkdf2HmacSha256(passphrase, ROOM_KEY_SALT, iterations, AES256_KEY_BYTES);
  if (roomKey.size() != AES256_KEY_BYTES) {
    return std::nullopt;
  }
  RoomKey key{hkdfSha256(crypto, roomKey, {}, DATAGRAM_KEY_LABEL, SHA256_BYTES),
              hkdfSha256(crypto, roomKey, {}, CONNECTION_KEY_LABEL, AES256_KEY_BYTES)};
  if (key.datagramKey.size() != SHA256_BYTES || key.connectionKey.size() != AES256_KEY_BYTES) {
    return std::nullopt;
  }
  return key;
}

}  // namespace zorvi
