#pragma once
// Every byte of a keyed connection after the handshake travels in AES-256-GCM frames:
//
//   length (4 bytes, big-endian: bytes of plaintext, 1 to MAX_FRAME_PLAINTEXT) | ciphertext | tag (16)
//
// The nonce is 4 zero bytes and a 64-bit big-endian count of the frames sent in that direction,
// never sent; the length bytes are the associated data. A frame that is out of order, replayed,
// altered, truncated at the connection's end or announces too long a text fails its tag or its
// length check, and the connection is closed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "roomkey/Crypto.h"

namespace zorvi {

inline constexpr std::size_t FRAME_LENGTH_BYTES = 4;
inline constexpr std::size_t MAX_FRAME_PLAINTEXT = 16384;

// One direction's sending side. One thread at a time.
class FrameSealer {
 public:
  // `key` is the handshake's sending key.
  FrameSealer(Crypto& crypto, std::string_view key);
  // `plaintext` cut into frames of at most MAX_FRAME_PLAINTEXT bytes, sealed in order; empty text
  // for empty plaintext, and empty text when the platform fails (the connection closes then).
  std::string seal(std::string_view plaintext);

 private:
  std::unique_ptr<AeadKey> key_;
  std::uint64_t sent_ = 0;
};

// One direction's receiving side. One thread at a time.
class FrameOpener {
 public:
  FrameOpener(Crypto& crypto, std::string_view key);

  struct Opened {
    std::string plaintext;  // every whole frame's text, in order; empty when failed
    bool failed = false;    // the connection must close; nothing of this call is handed on
  };
  // Takes bytes as read; keeps a partial frame (at most one) for the next call.
  Opened receive(std::string_view bytes);
  // Why it failed, in English for the diagnostic log.
  const std::string& failure() const { return failure_; }

 private:
  Opened failWith(std::string reason);

  std::unique_ptr<AeadKey> key_;
  std::uint64_t received_ = 0;
  std::string pending_;
  std::string failure_;
};

}  // namespace zorvi
