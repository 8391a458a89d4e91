#pragma once
// The room key's crypto from Windows CNG (bcrypt), as the product ships it. The HMAC-SHA256 and
// AES-GCM algorithm providers are opened once, here, and shared by every thread: CNG allows that
// for provider handles, while each hash and each key gets its own handle. A provider that cannot
// be opened makes every call answer with an empty result (Crypto.h), never a crash.

#include <memory>

#include "roomkey/Crypto.h"

namespace zorvi {

class CngCrypto final : public Crypto {
 public:
  CngCrypto();

  std::string randomBytes(std::size_t count) override;
  std::string hmacSha256(std::string_view key, std::string_view data) override;
  std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, std::uint32_t iterations,
                               std::size_t length) override;
  std::unique_ptr<AeadKey> aes256Gcm(std::string_view key) override;

 private:
  struct ProviderClose {
    void operator()(void* provider) const;
  };
  using Provider = std::unique_ptr<void, ProviderClose>;

  Provider hmacSha256_;  // SHA-256 with BCRYPT_ALG_HANDLE_HMAC_FLAG: HMAC and PBKDF2's PRF
  Provider aesGcm_;      // AES with the GCM chaining mode
};

}  // namespace zorvi
