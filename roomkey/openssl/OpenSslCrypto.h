#pragma once
// The room key's crypto from OpenSSL (libcrypto): native builds, tests, benchmarks and fuzzers.

#include "roomkey/Crypto.h"

namespace zorvi {

class OpenSslCrypto final : public Crypto {
 public:
  std::string randomBytes(std::size_t count) override;
  std::string hmacSha256(std::string_view key, std::string_view data) override;
  std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, std::uint32_t iterations,
                               std::size_t length) override;
  std::unique_ptr<AeadKey> aes256Gcm(std::string_view key) override;
};

}  // namespace zorvi
