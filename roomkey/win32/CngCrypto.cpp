/*
 * Implements Crypto with Windows CNG. The constructor opens an HMAC-SHA256 provider and an AES
 * provider switched to GCM; a provider that fails to open or configure stays null, and every
 * method that needs it then returns empty or nullptr. Hash and key handles are owned by
 * unique_ptrs once created, so each later return destroys them. CngGcmKey holds one key handle and
 * passes a complete nonce, associated data and tag on each call.
 */
#include "roomkey/win32/CngCrypto.h"

#include <windows.h>

#include <bcrypt.h>

#include <climits>

namespace zorvi {
namespace {

// CNG takes every buffer as a non-const PUCHAR, even those it only reads.
PUCHAR bytesOf(std::string_view text) { return reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())); }
PUCHAR bytesOf(std::string& text) { return reinterpret_cast<PUCHAR>(text.data()); }

// CNG lengths are ULONG, so larger sizes are refused before a cast could wrap.
bool fitsUlong(std::size_t size) { return size <= static_cast<std::size_t>(ULONG_MAX); }

struct HashDestroy {
  void operator()(void* hash) const { BCryptDestroyHash(hash); }
};
struct KeyDestroy {
  void operator()(void* key) const { BCryptDestroyKey(key); }
};
using Hash = std::unique_ptr<void, HashDestroy>;
using Key = std::unique_ptr<void, KeyDestroy>;

BCRYPT_ALG_HANDLE openProvider(LPCWSTR algorithm, ULONG flags) {
  BCRYPT_ALG_HANDLE provider = nullptr;
  return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&provider, algorithm, nullptr, flags)) ? provider : nullptr;
}

// The key schedule is made once per key; each seal or open passes its own nonce, associated data
// and tag, so no state carries from one call to the next.
class CngGcmKey final : public AeadKey {
 public:
  explicit CngGcmKey(Key key) : key_(std::move(key)) {}

  std::string seal(std::string_view nonce, std::string_view associated, std::string_view plaintext) override {
    if (nonce.size() != GCM_NONCE_BYTES || !fitsUlong(associated.size()) ||
        !fitsUlong(plaintext.size() + GCM_TAG_BYTES)) {
      return {};
    }
    std::string sealed(plaintext.size() + GCM_TAG_BYTES, '\0');
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode = modeInfo(nonce, associated);
    // CNG writes the tag through pbTag straight into the last GCM_TAG_BYTES of the result, after
    // the ciphertext; the output buffer passed is only the plaintext's length.
    mode.pbTag = bytesOf(sealed) + plaintext.size();
    ULONG written = 0;
    const NTSTATUS status =
        BCryptEncrypt(key_.get(), bytesOf(plaintext), static_cast<ULONG>(plaintext.size()), &mode, nullptr, 0,
                      bytesOf(sealed), static_cast<ULONG>(plaintext.size()), &written, 0);
    // Anything but one output byte per input byte counts as failure.
    if (!BCRYPT_SUCCESS(status) || written != plaintext.size()) {
      return {};
    }
    return sealed;
  }

  std::optional<std::string> open(std::string_view nonce, std::string_view associated,
                                  std::string_view sealed) override {
    if (nonce.size() != GCM_NONCE_BYTES || sealed.size() < GCM_TAG_BYTES || !fitsUlong(associated.size()) ||
        !fitsUlong(sealed.size())) {
      return std::nullopt;
    }
    const std::string_view ciphertext = sealed.substr(0, sealed.size() - GCM_TAG_BYTES);
    // The tag is split off the end of `sealed`; the rest is the ciphertext, decrypted into a
    // buffer of the same length.
    std::string tag(sealed.substr(ciphertext.size()));
    std::string plaintext(ciphertext.size(), '\0');
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode = modeInfo(nonce, associated);
    mode.pbTag = bytesOf(tag);
    ULONG written = 0;
    // STATUS_AUTH_TAG_MISMATCH is the answer to anything altered; like every other failure, it
    // gives nothing back.
    const NTSTATUS status =
        BCryptDecrypt(key_.get(), bytesOf(ciphertext), static_cast<ULONG>(ciphertext.size()), &mode, nullptr, 0,
                      bytesOf(plaintext), static_cast<ULONG>(plaintext.size()), &written, 0);
    if (!BCRYPT_SUCCESS(status) || written != ciphertext.size()) {
      return std::nullopt;
    }
    return plaintext;
  }

 private:
  static BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO modeInfo(std::string_view nonce, std::string_view associated) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO mode;
    // The macro zeroes the structure and sets its size and version, so the chaining flags stay
    // clear and each call is one complete operation.
    BCRYPT_INIT_AUTH_MODE_INFO(mode);
    mode.pbNonce = bytesOf(nonce);
    mode.cbNonce = static_cast<ULONG>(nonce.size());
    mode.pbAuthData = associated.empty() ? nullptr : bytesOf(associated);
    mode.cbAuthData = static_cast<ULONG>(associated.size());
    mode.cbTag = static_cast<ULONG>(GCM_TAG_BYTES);
    return mode;
  }

  Key key_;
};

}  // namespace

void CngCrypto::ProviderClose::operator()(void* provider) const { BCryptCloseAlgorithmProvider(provider, 0); }

// A provider that fails to open stays null; the methods check for that.
CngCrypto::CngCrypto()
    : hmacSha256_(openProvider(BCRYPT_SHA256_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG)),
      aesGcm_(openProvider(BCRYPT_AES_ALGORITHM, 0)) {
  // sizeof gives the wide literal's size in bytes, including its terminating null.
  if (aesGcm_ && !BCRYPT_SUCCESS(BCryptSetProperty(aesGcm_.get(), BCRYPT_CHAINING_MODE,
                                                   reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                                                   sizeof(BCRYPT_CHAIN_MODE_GCM), 0))) {
    // Without GCM the AES provider is unusable here, so aes256Gcm will refuse every key.
    aesGcm_.reset();
  }
}

std::string CngCrypto::randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // A null algorithm handle with BCRYPT_USE_SYSTEM_PREFERRED_RNG draws from the system's default
  // generator.
  if (!fitsUlong(count) || !BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytesOf(bytes), static_cast<ULONG>(count),
                                                           BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return {};
  }
  return bytes;
}

std::string CngCrypto::hmacSha256(std::string_view key, std::string_view data) {
  if (!hmacSha256_ || !fitsUlong(key.size()) || !fitsUlong(data.size())) {
    return {};
  }
  // CNG keeps the hash object itself (no buffer passed), as it does from Windows 7 on.
  BCRYPT_HASH_HANDLE handle = nullptr;
  // The key goes in as the HMAC secret when the hash object is created; a fresh object per call
  // keeps no state between MACs.
  if (!BCRYPT_SUCCESS(BCryptCreateHash(hmacSha256_.get(), &handle, nullptr, 0, bytesOf(key),
                                       static_cast<ULONG>(key.size()), 0))) {
    return {};
  }
  const Hash hash(handle);
  std::string mac(SHA256_BYTES, '\0');
  if (!BCRYPT_SUCCESS(BCryptHashData(hash.get(), bytesOf(data), static_cast<ULONG>(data.size()), 0)) ||
      !BCRYPT_SUCCESS(BCryptFinishHash(hash.get(), bytesOf(mac), static_cast<ULONG>(mac.size()), 0))) {
    return {};
  }
  return mac;
}

std::string CngCrypto::pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, std::uint32_t iterations,
                                        std::size_t length) {
  // A length of 0 is refused as well as zero iterations.
  if (!hmacSha256_ || iterations == 0 || length == 0 || !fitsUlong(passphrase.size()) || !fitsUlong(salt.size()) ||
      !fitsUlong(length)) {
    return {};
  }
  std::string derived(length, '\0');
  // The 32-bit iteration count widens into CNG's 64-bit count without loss.
  if (!BCRYPT_SUCCESS(BCryptDeriveKeyPBKDF2(hmacSha256_.get(), bytesOf(passphrase),
                                            static_cast<ULONG>(passphrase.size()), bytesOf(salt),
                                            static_cast<ULONG>(salt.size()), iterations, bytesOf(derived),
                                            static_cast<ULONG>(length), 0))) {
    return {};
  }
  return derived;
}

std::unique_ptr<AeadKey> CngCrypto::aes256Gcm(std::string_view key) {
  if (!aesGcm_ || key.size() != AES256_KEY_BYTES) {
    return nullptr;
  }
  BCRYPT_KEY_HANDLE handle = nullptr;
  // Passing no key object buffer lets CNG allocate the key's memory itself.
  if (!BCRYPT_SUCCESS(BCryptGenerateSymmetricKey(aesGcm_.get(), &handle, nullptr, 0, bytesOf(key),
                                                 static_cast<ULONG>(key.size()), 0))) {
    return nullptr;
  }
  return std::make_unique<CngGcmKey>(Key(handle));
}

}  // namespace zorvi
