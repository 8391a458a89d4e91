#include "roomkey/RoomKey.h"

#include "roomkey/Hkdf.h"

namespace zorvi {
namespace {

// The subkeys are separated by their labels alone: the room key is already uniformly random, so
// HKDF's extract step needs no salt of its own (RFC 5869, 3.1).
constexpr std::string_view DATAGRAM_KEY_LABEL = "zorvi datagram key";
constexpr std::string_view CONNECTION_KEY_LABEL = "zorvi connection key";

std::optional<RoomKey> subkeys(Crypto& crypto, std::string_view roomKey) {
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

}  // namespace

std::string roomKeySalt(std::string_view roomName) {
  std::string salt(ROOM_KEY_SALT);
  if (!roomName.empty()) {
    salt.append("\n").append(roomName);
  }
  return salt;
}

std::optional<RoomKey> deriveRoomKey(Crypto& crypto, const KeyMaterial& material, std::uint32_t iterations) {
  if (material.form == KeyMaterial::Form::Generated) {
    // 256 bits from the system's generator: stretching would add nothing a guesser has to pay.
    return subkeys(crypto, material.secret);
  }
  return subkeys(crypto, crypto.pbkdf2HmacSha256(material.secret, roomKeySalt(material.roomName), iterations,
                                                 AES256_KEY_BYTES));
}

std::optional<RoomKey> deriveRoomKey(Crypto& crypto, std::string_view passphrase, std::uint32_t iterations) {
  return deriveRoomKey(crypto, KeyMaterial{KeyMaterial::Form::Passphrase, std::string(passphrase), {}}, iterations);
}

}  // namespace zorvi
