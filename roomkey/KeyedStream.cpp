/*
 * Drives one connection through the keyed handshake and then through frame sealing and opening.
 * `receive` hands bytes to the handshake until it is Done, then creates the sealer and opener from
 * the derived keys. In that same call it feeds the handshake's leftover bytes to the opener.
 * `failed_` latches, so every later call reports failure.
 */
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
    // Counts every byte handed to the handshake, including any past the proof, for
    // `handshakeBytesWanted`.
    handshakeBytesRead_ += bytes.size();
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
    // `bytes` now views the local `leftover`, which stays alive through the opener call below.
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

std::size_t KeyedStream::handshakeBytesWanted() const {
  // 36 hello bytes plus 32 proof bytes make 68; after 40 bytes are read, 28 are still wanted.
  constexpr std::size_t HANDSHAKE_BYTES = HELLO_BYTES + PROOF_BYTES;
  if (opener_ || failed_ || handshakeBytesRead_ >= HANDSHAKE_BYTES) {
    return 0;
  }
  return HANDSHAKE_BYTES - handshakeBytesRead_;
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

}  // namespace zorvi
