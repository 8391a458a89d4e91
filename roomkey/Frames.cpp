/*
 * Seals a byte stream into AES-256-GCM frames and opens them again, each direction using its own
 * frame count as the nonce. seal cuts text into pieces of at most MAX_FRAME_TEXT bytes, pads each
 * one and seals it with its four length bytes as associated data. receive buffers bytes, checks
 * each announced length before waiting for the body, then opens and unpads whole frames in order
 * and keeps the rest for the next call. A failure is lasting: failWith records the reason and
 * drops the buffer.
 */
#include "roomkey/Frames.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace zorvi {
namespace {

// Only the low `bytes` bytes are written, most significant first: 0x012C in 4 bytes gives 00 00 01
// 2C.
std::string bigEndian(std::uint64_t value, std::size_t bytes) {
  std::string text(bytes, '\0');
  for (std::size_t index = 0; index < bytes; ++index) {
    text[bytes - 1 - index] = static_cast<char>((value >> (8 * index)) & 0xFF);
  }
  return text;
}

// The caller makes sure `text` holds at least `bytes` bytes.
std::size_t readBigEndian(std::string_view text, std::size_t bytes) {
  std::size_t value = 0;
  for (std::size_t index = 0; index < bytes; ++index) {
    value = value << 8 | static_cast<unsigned char>(text[index]);
  }
  return value;
}

// Four zero bytes, then the frame's count in its direction, big-endian.
std::string frameNonce(std::uint64_t count) {
  // Twelve bytes in all: frame count 1 gives eleven zero bytes and then 01.
  return std::string(GCM_NONCE_BYTES - sizeof count, '\0') + bigEndian(count, sizeof count);
}

// 300 bytes of text give 01 2C, the text, and zero bytes up to paddedSize(300) = 512.
std::string padded(std::string_view text) {
  std::string plaintext = bigEndian(text.size(), FRAME_TEXT_LENGTH_BYTES);
  plaintext.append(text);
  plaintext.resize(paddedSize(text.size()), '\0');
  return plaintext;
}

// The text of an opened frame's padded text, or nothing when its length or padding is not what
// the sealer writes.
std::optional<std::string_view> unpadded(std::string_view plaintext) {
  const std::size_t length = readBigEndian(plaintext, FRAME_TEXT_LENGTH_BYTES);
  // Rounding the length up must give back exactly this padded size, so a frame with an extra 256
  // bytes of zeros is refused.
  if (length == 0 || length > plaintext.size() - FRAME_TEXT_LENGTH_BYTES || paddedSize(length) != plaintext.size()) {
    return std::nullopt;
  }
  const std::string_view padding = plaintext.substr(FRAME_TEXT_LENGTH_BYTES + length);
  if (std::any_of(padding.begin(), padding.end(), [](char byte) { return byte != '\0'; })) {
    return std::nullopt;
  }
  return plaintext.substr(FRAME_TEXT_LENGTH_BYTES, length);
}

}  // namespace

// key_ stays null when the platform gives no key, and seal then returns empty text.
FrameSealer::FrameSealer(Crypto& crypto, std::string_view key) : key_(crypto.aes256Gcm(key)) {}

std::string FrameSealer::seal(std::string_view plaintext) {
  if (!key_) {
    return {};
  }
  std::string frames;
  frames.reserve(sealedSize(plaintext.size()));
  while (!plaintext.empty()) {
    // substr stops at the end of the text, so the last piece may be shorter.
    const std::string_view piece = plaintext.substr(0, MAX_FRAME_TEXT);
    const std::string text = padded(piece);
    const std::string length = bigEndian(text.size(), FRAME_LENGTH_BYTES);
    // The nonce uses the count before the increment below, so the first frame uses count 0.
    const std::string sealed = key_->seal(frameNonce(sent_), length, text);
    // Any result that is not exactly text plus tag counts as a platform failure, and the whole
    // call returns empty.
    if (sealed.size() != text.size() + GCM_TAG_BYTES) {
      return {};
    }
    ++sent_;
    frames += length;
    frames += sealed;
    plaintext.remove_prefix(piece.size());
  }
  return frames;
}

FrameOpener::FrameOpener(Crypto& crypto, std::string_view key) : key_(crypto.aes256Gcm(key)) {
  // Recording the failure here means every receive reports failed.
  if (!key_) {
    failure_ = "the platform gave no AES-256-GCM key";
  }
}

FrameOpener::Opened FrameOpener::receive(std::string_view bytes) {
  if (!failure_.empty()) {
    return {{}, true};
  }
  pending_.append(bytes);
  std::string_view unread = pending_;
  Opened opened;
  // The loop needs only the four length bytes to judge a frame's length.
  while (unread.size() >= FRAME_LENGTH_BYTES) {
    // Checked before the body is awaited, so a huge length cannot make the opener hold bytes for it.
    const std::size_t length = readBigEndian(unread, FRAME_LENGTH_BYTES);
    // The only accepted lengths are 256, 512, and so on up to 16384.
    if (length == 0 || length > MAX_FRAME_PLAINTEXT || length % FRAME_PADDING != 0) {
      return failWith("a frame announced " + std::to_string(length) + " bytes of padded text (a multiple of " +
                      std::to_string(FRAME_PADDING) + " up to " + std::to_string(MAX_FRAME_PLAINTEXT) + ")");
    }
    // A 512-byte padded text gives 4 + 512 + 16 = 532 bytes.
    const std::size_t frameBytes = FRAME_LENGTH_BYTES + length + GCM_TAG_BYTES;
    if (unread.size() < frameBytes) {
      break;
    }
    // The nonce comes from received_, so a replayed or reordered frame fails its tag. The length
    // bytes are associated data, so a changed length fails too.
    const std::optional<std::string> text = key_->open(
        frameNonce(received_), unread.substr(0, FRAME_LENGTH_BYTES), unread.substr(FRAME_LENGTH_BYTES, length + GCM_TAG_BYTES));
    if (!text) {
      return failWith("frame " + std::to_string(received_) +
                      " failed its tag (altered, replayed, out of order or under another key)");
    }
    const std::optional<std::string_view> inner = unpadded(*text);
    if (!inner) {
      // Only a holder of the key can seal such a frame, but it is none this program writes.
      return failWith("frame " + std::to_string(received_) + " has a text length or padding that its sealer never writes");
    }
    // The count goes up only after both checks pass, keeping it in step with the sealer's sent_.
    ++received_;
    opened.plaintext += *inner;
    unread.remove_prefix(frameBytes);
  }
  // Only the consumed bytes are removed; a partial frame stays at the front.
  pending_.erase(0, pending_.size() - unread.size());
  return opened;
}

FrameOpener::Opened FrameOpener::failWith(std::string reason) {
  failure_ = std::move(reason);
  pending_.clear();
  // The memory is released too, since a failed opener never reads again.
  pending_.shrink_to_fit();
  return {{}, true};
}

std::size_t sealedSize(std::size_t textBytes) {
  const std::size_t wholeFrames = textBytes / MAX_FRAME_TEXT;
  const std::size_t rest = textBytes % MAX_FRAME_TEXT;
  const std::size_t overhead = FRAME_LENGTH_BYTES + GCM_TAG_BYTES;
  // 20000 bytes give one full frame, 16384 + 20 = 16404, plus 3618 bytes padded to 3840 + 20 =
  // 3860: 20264 in all. Zero bytes give 0.
  return wholeFrames * (MAX_FRAME_PLAINTEXT + overhead) + (rest > 0 ? paddedSize(rest) + overhead : 0);
}

}  // namespace zorvi
