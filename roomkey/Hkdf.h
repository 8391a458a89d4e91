#pragma once
// HKDF-SHA256 (RFC 5869), built from the platform's HMAC as the RFC describes.

#include <cstddef>
#include <string>
#include <string_view>

#include "roomkey/Crypto.h"

namespace zorvi {

// Extract then expand: `length` bytes (at most 255 * 32), empty when HMAC fails or the length
// is out of range.
std::string hkdfSha256(Crypto& crypto, std::string_view inputKey, std::string_view salt, std::string_view info,
                       std::size_t length);

}  // namespace zorvi
