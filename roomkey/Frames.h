#pragma once
// Every byte of a keyed connection after the handshake travels in AES-256-GCM frames:
//
//   length (4 bytes, big-endian: bytes of padded text) | ciphertext | tag (16)
//   padded text = text length (2 bytes, big-endian, 1 to MAX_FRAME_TEXT) | text | zero bytes
//
// The padded text is the text and its length rounded up to a multiple of FRAME_PADDING (256), so
// the length in clear tells a sniffer only which 256 bytes a text's size falls in. That is what
// keeps typing unreadable: every input event is a message of 314 to 360 bytes (the envelope and
// the Input payload's markers, 312 bytes; two pointer fractions of 1 to 12 characters; a key-state
// text of 0 to 24 bytes, "键盘 ScrollLock键   按下" the longest), so every key, button, wheel turn
// and pointer move fills one 512-byte padded text: 532 bytes on the wire.
//
// The nonce is 4 zero bytes and a 64-bit big-endian count of the frames sent in that direction,
// never sent; the length bytes are the associated data. A frame that is out of order, replayed,
// altered, truncated at the connection's end or announces a length that is no padded size fails
// its tag or its length check; one whose text length does not fit its padded text, or whose
// padding is not zero bytes, fails as if altered. In each case the connection is closed.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "roomkey/Crypto.h"

namespace zorvi {

inline constexpr std::size_t FRAME_LENGTH_BYTES = 4;
inline constexpr std::size_t FRAME_TEXT_LENGTH_BYTES = 2;
inline constexpr std::size_t FRAME_PADDING = 256;
// The largest padded text of one frame, and the most text it carries.
inline constexpr std::size_t MAX_FRAME_PLAINTEXT = 16384;
inline constexpr std::size_t MAX_FRAME_TEXT = MAX_FRAME_PLAINTEXT - FRAME_TEXT_LENGTH_BYTES;
static_assert(MAX_FRAME_PLAINTEXT % FRAME_PADDING == 0 && MAX_FRAME_TEXT < (1u << (8 * FRAME_TEXT_LENGTH_BYTES)));

// The padded text of a frame carrying `textBytes` (1 to MAX_FRAME_TEXT) bytes of text.
constexpr std::size_t paddedSize(std::size_t textBytes) {
  return (FRAME_TEXT_LENGTH_BYTES + textBytes + FRAME_PADDING - 1) / FRAME_PADDING * FRAME_PADDING;
}

// One direction's sending side. One thread at a time.
class FrameSealer {
 public:
  // `key` is the handshake's sending key.
  FrameSealer(Crypto& crypto, std::string_view key);
  // `plaintext` cut into frames of at most MAX_FRAME_TEXT bytes of text, each padded and sealed,
  // in order; empty text for empty plaintext, and empty text when the platform fails (the
  // connection closes then).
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
    std::string plaintext;  // every whole frame's text, without its padding, in order; empty when failed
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

// Bytes on the wire for `textBytes` bytes of protocol text sealed at once: each frame's length,
// padded text and tag.
std::size_t sealedSize(std::size_t textBytes);

}  // namespace zorvi
