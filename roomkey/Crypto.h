#pragma once
// The platform's cryptography, as the room key needs it: random bytes, HMAC-SHA256,
// PBKDF2-HMAC-SHA256 and AES-256-GCM. Implemented by Windows CNG in the product
// (win32/CngCrypto) and by OpenSSL in native builds and tests (openssl/OpenSslCrypto); nothing
// here is written by hand. Byte strings travel as std::string, like everything on the wire.
// An empty result means the platform failed: callers refuse rather than go on unprotected.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zorvi {

inline constexpr std::size_t SHA256_BYTES = 32;
inline constexpr std::size_t AES256_KEY_BYTES = 32;
inline constexpr std::size_t GCM_NONCE_BYTES = 12;
inline constexpr std::size_t GCM_TAG_BYTES = 16;

// AES-256-GCM under one fixed key. One thread at a time per object.
class AeadKey {
 public:
  virtual ~AeadKey() = default;
  // The ciphertext followed by the 16-byte tag; empty when the platform fails.
  virtual std::string seal(std::string_view nonce, std::string_view associated, std::string_view plaintext) = 0;
  // The plaintext, or nothing when the tag does not match (or `sealed` is shorter than a tag).
  virtual std::optional<std::string> open(std::string_view nonce, std::string_view associated,
                                          std::string_view sealed) = 0;
};

// Safe to call from several threads at once.
class Crypto {
 public:
  virtual ~Crypto() = default;
  virtual std::string randomBytes(std::size_t count) = 0;
  virtual std::string hmacSha256(std::string_view key, std::string_view data) = 0;
  virtual std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, std::uint32_t iterations,
                                       std::size_t length) = 0;
  // Nothing when the key is not 32 bytes or the platform fails.
  virtual std::unique_ptr<AeadKey> aes256Gcm(std::string_view key) = 0;
};

// Compares two byte strings in a time that does not depend on where they differ.
bool sameBytes(std::string_view left, std::string_view right);

}  // namespace zorvi
