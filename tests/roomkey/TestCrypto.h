#pragma once
// Test helper: the OpenSSL crypto with one primitive broken, to show that every caller refuses
// when the platform fails instead of going on unprotected.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "roomkey/openssl/OpenSslCrypto.h"

namespace zorvi::test {

enum class BrokenPrimitive { Random, Hmac, Pbkdf2 };

class BrokenCrypto final : public Crypto {
 public:
  explicit BrokenCrypto(BrokenPrimitive broken) : broken_(broken) {}

  std::string randomBytes(std::size_t count) override {
    return broken_ == BrokenPrimitive::Random ? std::string() : working_.randomBytes(count);
  }
  std::string hmacSha256(std::string_view key, std::string_view data) override {
    return broken_ == BrokenPrimitive::Hmac ? std::string() : working_.hmacSha256(key, data);
  }
  std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, std::uint32_t iterations,
                               std::size_t length) override {
    return broken_ == BrokenPrimitive::Pbkdf2 ? std::string()
                                              : working_.pbkdf2HmacSha256(passphrase, salt, iterations, length);
  }
  std::unique_ptr<AeadKey> aes256Gcm(std::string_view key) override { return working_.aes256Gcm(key); }

 private:
  BrokenPrimitive broken_;
  OpenSslCrypto working_;
};

}  // namespace zorvi::test
