#include "roomkey/Frames.h"

#include <optional>
#include <utility>

namespace zorvi {
namespace {

std::string lengthBytes(std::size_t length) {
  std::string bytes(FRAME_LENGTH_BYTES, '\0');
  for (std::size_t index = 0; index < FRAME_LENGTH_BYTES; ++index) {
    bytes[FRAME_LENGTH_BYTES - 1 - index] = static_cast<char>((length >> (8 * index)) & 0xFF);
  }
  return bytes;
}

std::size_t lengthOf(std::string_view bytes) {
  std::size_t length = 0;
  for (std::size_t index = 0; index < FRAME_LENGTH_BYTES; ++index) {
    length = length << 8 | static_cast<unsigned char>(bytes[index]);
  }
  return length;
}

// Four zero bytes, then the frame's count in its direction, big-endian.
std::string frameNonce(std::uint64_t count) {
  std::string nonce(GCM_NONCE_BYTES, '\0');
  for (std::size_t index = 0; index < sizeof count; ++index) {
    nonce[GCM_NONCE_BYTES - 1 - index] = static_cast<char>((count >> (8 * index)) & 0xFF);
  }
  return nonce;
}

}  // namespace

FrameSealer::FrameSealer(Crypto& crypto, std::string_view key) : key_(crypto.aes256Gcm(key)) {}

std::string FrameSealer::seal(std::string_view plaintext) {
  if (!key_) {
    return {};
  }
  std::string frames;
  while (!plaintext.empty()) {
    const std::string_view piece = plaintext.substr(0, MAX_FRAME_PLAINTEXT);
    const std::string length = lengthBytes(piece.size());
    const std::string sealed = key_->seal(frameNonce(sent_), length, piece);
    if (sealed.size() != piece.size() + GCM_TAG_BYTES) {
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
  while (unread.size() >= FRAME_LENGTH_BYTES) {
    // Checked before the body is awaited, so a huge length cannot make the opener hold bytes for it.
    const std::size_t length = lengthOf(unread);
    if (length == 0 || length > MAX_FRAME_PLAINTEXT) {
      return failWith("a frame announced " + std::to_string(length) + " bytes of text (1 to " +
                      std::to_string(MAX_FRAME_PLAINTEXT) + ")");
    }
    const std::size_t frameBytes = FRAME_LENGTH_BYTES + length + GCM_TAG_BYTES;
    if (unread.size() < frameBytes) {
      break;
    }
    const std::optional<std::string> text = key_->open(
        frameNonce(received_), unread.substr(0, FRAME_LENGTH_BYTES), unread.substr(FRAME_LENGTH_BYTES, length + GCM_TAG_BYTES));
    if (!text) {
      return failWith("frame " + std::to_string(received_) +
                      " failed its tag (altered, replayed, out of order or under another key)");
    }
    ++received_;
    opened.plaintext += *text;
    unread.remove_prefix(frameBytes);
  }
  pending_.erase(0, pending_.size() - unread.size());
  return opened;
}

FrameOpener::Opened FrameOpener::failWith(std::string reason) {
  failure_ = std::move(reason);
  pending_.clear();
  pending_.shrink_to_fit();
  return {{}, true};
}

}  // namespace zorvi
