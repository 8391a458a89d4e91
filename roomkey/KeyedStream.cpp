#include "roomkey/KeyedStream.h"

#include <utility>

namespace zorvi {

KeyedStream::KeyedStream(Crypto& crypto, std::string connectionKey, ConnectionSide side, OwnNonces& ownNonces,
                         ConnectionEnds ends)
    : crypto_(crypto), handshake_(crypto, std::move(connectionKey), side, &ownNonces, ends) {}

std::string KeyedStream::hello() { return handshake_.hello(); }

KeyedStream::Received KeyedStream::receive(std::string_view bytes) {
  Received received;
  if (failed_) {
    received.failed = true;
    return received;
  }
  std::string leftover;
  if (!opener_) {
    KeyedHandshake::Step step = handshake_.receive(bytes);
    received.reply = std::move(step.reply);
    if (handshake_.state() == HandshakeState::Failed) {
      failed_ = true;
      received.failed = true;
      return received;
    }
    if (handshake_.state() == HandshakeState::Waiting) {
      return received;
    }
    sealer_.emplace(crypto_, handshake_.sendingKey());
    opener_.emplace(crypto_, handshake_.receivingKey());
    received.becameReady = true;
    leftover = std::move(step.leftover);
    bytes = leftover;
  }
  FrameOpener::Opened opened = opener_->receive(bytes);
  if (opened.failed) {
    failed_ = true;
    received.failed = true;
    return received;
  }
  received.plaintext = std::move(opened.plaintext);
  return received;
}

std::string KeyedStream::seal(std::string_view text) { return sealer_ ? sealer_->seal(text) : std::string(); }

std::string KeyedStream::failure() const {
  if (handshake_.state() == HandshakeState::Failed) {
    return "handshake: " + handshake_.failure();
  }
  if (opener_ && !opener_->failure().empty()) {
    return "frames: " + opener_->failure();
  }
  return {};
}

std::size_t sealedSize(std::size_t textBytes) {
  const std::size_t frames = (textBytes + MAX_FRAME_PLAINTEXT - 1) / MAX_FRAME_PLAINTEXT;
  return textBytes + frames * (FRAME_LENGTH_BYTES + GCM_TAG_BYTES);
}

}  // namespace zorvi
