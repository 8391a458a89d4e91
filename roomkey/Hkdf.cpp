/*
 * Derives key bytes by HKDF-SHA256: one HMAC of the input key under the salt gives a 32-byte
 * pseudorandom key, then chained HMAC blocks under that key are joined and cut to `length`.
 */
#include "roomkey/Hkdf.h"

namespace zorvi {

std::string hkdfSha256(Crypto& crypto, std::string_view inputKey, std::string_view salt, std::string_view info,
                       std::size_t length) {
  if (length == 0 || length > 255 * SHA256_BYTES) {
    return {};
  }
  // An absent salt is a string of hash-length zeros (RFC 5869, 2.2).
  const std::string zeroSalt(SHA256_BYTES, '\0');
  const std::string pseudorandomKey = crypto.hmacSha256(salt.empty() ? std::string_view(zeroSalt) : salt, inputKey);
  if (pseudorandomKey.size() != SHA256_BYTES) {
    return {};
  }
  std::string output;
  std::string block;
  // Each block is HMAC over the previous block, `info` and a one-byte counter starting at 1; a
  // length of 40 takes two blocks, 64 bytes cut to 40.
  for (unsigned char counter = 1; output.size() < length; ++counter) {
    block = crypto.hmacSha256(pseudorandomKey, block + std::string(info) + static_cast<char>(counter));
    if (block.size() != SHA256_BYTES) {
      return {};
    }
    output += block;
  }
  output.resize(length);
  return output;
}

}  // namespace zorvi
