/*
 * Implements Crypto with libcrypto; each method signals failure with an empty string, nothing or
 * nullptr, including for sizes beyond OpenSSL's int lengths. aes256Gcm builds two cipher contexts
 * with the key already set, and the OpenSslGcmKey that owns them sets only the nonce on each seal
 * or open, so one key object reuses both contexts across calls.
 */
#include "roomkey/openssl/OpenSslCrypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <climits>

namespace zorvi {
namespace {

const unsigned char* bytesOf(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }
unsigned char* bytesOf(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// OpenSSL takes lengths as int, so any larger input is refused before a cast could wrap.
bool fitsInt(std::string_view text) { return text.size() <= static_cast<std::size_t>(INT_MAX); }

struct ContextFree {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

// The key is set once; each seal or open sets only the nonce.
class OpenSslGcmKey final : public AeadKey {
 public:
  OpenSslGcmKey(std::unique_ptr<EVP_CIPHER_CTX, ContextFree> encrypting,
                std::unique_ptr<EVP_CIPHER_CTX, ContextFree> decrypting)
      : encrypting_(std::move(encrypting)), decrypting_(std::move(decrypting)) {}

  std::string seal(std::string_view nonce, std::string_view associated, std::string_view plaintext) override {
    if (nonce.size() != GCM_NONCE_BYTES || !fitsInt(associated) || !fitsInt(plaintext)) {
      return {};
    }
    EVP_CIPHER_CTX* context = encrypting_.get();
    // Layout: ciphertext of the plaintext's length, then the tag in the last GCM_TAG_BYTES; 5
    // bytes of plaintext give 5 + GCM_TAG_BYTES.
    std::string sealed(plaintext.size() + GCM_TAG_BYTES, '\0');
    int written = 0;
    int finalWritten = 0;
    // Null cipher and key re-initialise only the nonce, keeping the key set in gcmContext;
    // associated data goes in through an update with no output buffer, and the tag is read only
    // after the final call.
    const bool done =
        EVP_EncryptInit_ex(context, nullptr, nullptr, nullptr, bytesOf(nonce)) == 1 &&
        EVP_EncryptUpdate(context, nullptr, &written, bytesOf(associated), static_cast<int>(associated.size())) == 1 &&
        EVP_EncryptUpdate(context, bytesOf(sealed), &written, bytesOf(plaintext), static_cast<int>(plaintext.size())) ==
            1 &&
        EVP_EncryptFinal_ex(context, bytesOf(sealed) + written, &finalWritten) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, static_cast<int>(GCM_TAG_BYTES),
                            bytesOf(sealed) + plaintext.size()) == 1;
    return done ? sealed : std::string();
  }

  std::optional<std::string> open(std::string_view nonce, std::string_view associated,
                                  std::string_view sealed) override {
    if (nonce.size() != GCM_NONCE_BYTES || sealed.size() < GCM_TAG_BYTES || !fitsInt(associated) ||
        !fitsInt(sealed)) {
      return std::nullopt;
    }
    EVP_CIPHER_CTX* context = decrypting_.get();
    const std::string_view ciphertext = sealed.substr(0, sealed.size() - GCM_TAG_BYTES);
    // The tag is copied because EVP_CIPHER_CTX_ctrl takes a non-const pointer.
    std::string tag(sealed.substr(ciphertext.size()));
    std::string plaintext(ciphertext.size(), '\0');
    int written = 0;
    int finalWritten = 0;
    // The tag must be set before EVP_DecryptFinal_ex, which is where a mismatch fails; plaintext
    // already written is then dropped.
    const bool opened =
        EVP_DecryptInit_ex(context, nullptr, nullptr, nullptr, bytesOf(nonce)) == 1 &&
        EVP_DecryptUpdate(context, nullptr, &written, bytesOf(associated), static_cast<int>(associated.size())) == 1 &&
        EVP_DecryptUpdate(context, bytesOf(plaintext), &written, bytesOf(ciphertext),
                          static_cast<int>(ciphertext.size())) == 1 &&
        EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, static_cast<int>(GCM_TAG_BYTES), bytesOf(tag)) == 1 &&
        EVP_DecryptFinal_ex(context, bytesOf(plaintext) + written, &finalWritten) == 1;
    if (!opened) {
      return std::nullopt;
    }
    return plaintext;
  }

 private:
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> encrypting_;
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> decrypting_;
};

std::unique_ptr<EVP_CIPHER_CTX, ContextFree> gcmContext(std::string_view key, bool encrypting) {
  std::unique_ptr<EVP_CIPHER_CTX, ContextFree> context(EVP_CIPHER_CTX_new());
  if (!context) {
    return nullptr;
  }
  // Both initialisers share one signature, so one sequence serves either direction.
  const auto init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  // The nonce length is set between choosing the cipher and giving the key, so it is in place
  // before any nonce is passed.
  const bool ready =
      init(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
      EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(GCM_NONCE_BYTES), nullptr) == 1 &&
      init(context.get(), nullptr, nullptr, bytesOf(key), nullptr) == 1;
  return ready ? std::move(context) : nullptr;
}

}  // namespace

std::string OpenSslCrypto::randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  // Counts over INT_MAX are refused; an empty string is the only failure sign, so a caller
  // compares the length, as DatagramSeal does.
  if (count > static_cast<std::size_t>(INT_MAX) || RAND_bytes(bytesOf(bytes), static_cast<int>(count)) != 1) {
    return {};
  }
  return bytes;
}

std::string OpenSslCrypto::hmacSha256(std::string_view key, std::string_view data) {
  // Only the key is checked: HMAC takes the data length as size_t.
  if (!fitsInt(key)) {
    return {};
  }
  std::string mac(SHA256_BYTES, '\0');
  unsigned int length = 0;
  if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), bytesOf(data), data.size(), bytesOf(mac),
           &length) == nullptr ||
      length != SHA256_BYTES) {
    return {};
  }
  return mac;
}

std::string OpenSslCrypto::pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt,
                                            std::uint32_t iterations, std::size_t length) {
  // Zero iterations are refused here; a requested length of 0 is not.
  if (iterations == 0 || iterations > static_cast<std::uint32_t>(INT_MAX) || !fitsInt(passphrase) ||
      !fitsInt(salt) || length > static_cast<std::size_t>(INT_MAX)) {
    return {};
  }
  std::string derived(length, '\0');
  if (PKCS5_PBKDF2_HMAC(passphrase.data(), static_cast<int>(passphrase.size()), bytesOf(salt),
                        static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                        static_cast<int>(length), bytesOf(derived)) != 1) {
    return {};
  }
  return derived;
}

std::unique_ptr<AeadKey> OpenSslCrypto::aes256Gcm(std::string_view key) {
  // The key must be exactly AES256_KEY_BYTES, and both contexts must be made, or no key object is
  // returned.
  if (key.size() != AES256_KEY_BYTES) {
    return nullptr;
  }
  auto encrypting = gcmContext(key, true);
  auto decrypting = gcmContext(key, false);
  if (!encrypting || !decrypting) {
    return nullptr;
  }
  return std::make_unique<OpenSslGcmKey>(std::move(encrypting), std::move(decrypting));
}

}  // namespace zorvi
