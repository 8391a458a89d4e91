/*
 * Runs one side of the keyed handshake as a state machine fed by `receive`. The constructor draws
 * this side's nonce and lists it in the shared OwnNonces. `receive` buffers the peer's bytes,
 * checks the hello's magic as it arrives, and on a whole hello answers with this side's proof. On
 * the peer's proof it derives both frame keys from the two nonces and returns any bytes after the
 * proof. Success, `fail` and the destructor all go through `finishWithOwnNonce`, so the nonce
 * leaves OwnNonces exactly once.
 */
#include "roomkey/KeyedHandshake.h"

#include <algorithm>
#include <utility>

#include "roomkey/Hkdf.h"

namespace zorvi {
namespace {

constexpr std::string_view CONNECTING_PROOF_LABEL = "zorvi connecting side proof";
constexpr std::string_view ACCEPTING_PROOF_LABEL = "zorvi accepting side proof";
constexpr std::string_view CONNECTING_FRAMES_LABEL = "zorvi frames from the connecting side";
constexpr std::string_view ACCEPTING_FRAMES_LABEL = "zorvi frames from the accepting side";

std::string addressBytes(std::uint32_t address) {
  std::string bytes(4, '\0');
  // Writes the lowest byte last and shifts right 8 each step: index runs 3 down to 0, so
  // 0x7F000001 becomes 7F 00 00 01.
  for (std::size_t index = 4; index-- > 0; address >>= 8) {
    bytes[index] = static_cast<char>(address & 0xFF);
  }
  return bytes;
}

ConnectionSide otherSide(ConnectionSide side) {
  return side == ConnectionSide::Connecting ? ConnectionSide::Accepting : ConnectionSide::Connecting;
}

}  // namespace

KeyedHandshake::KeyedHandshake(Crypto& crypto, std::string connectionKey, ConnectionSide side, OwnNonces* ownNonces,
                               ConnectionEnds ends)
    : crypto_(crypto),
      connectionKey_(std::move(connectionKey)),
      side_(side),
      ends_(ends),
      ownNonces_(ownNonces),
      ownNonce_(crypto.randomBytes(HANDSHAKE_NONCE_BYTES)) {
  // No nonce was added, so the pointer is cleared first and `fail` has nothing to remove.
  if (ownNonce_.size() != HANDSHAKE_NONCE_BYTES) {
    ownNonces_ = nullptr;
    fail("the platform gave no random bytes for the nonce");
    return;
  }
  if (ownNonces_ != nullptr) {
    ownNonces_->add(ownNonce_);
  }
}

// Covers a handshake destroyed while still Waiting, whose nonce would otherwise stay listed.
KeyedHandshake::~KeyedHandshake() { finishWithOwnNonce(); }

void KeyedHandshake::finishWithOwnNonce() {
  if (ownNonces_ != nullptr) {
    ownNonces_->remove(ownNonce_);
    ownNonces_ = nullptr;
  }
}

std::string KeyedHandshake::hello() {
  if (ownNonce_.size() != HANDSHAKE_NONCE_BYTES) {
    return {};
  }
  return std::string(HANDSHAKE_MAGIC) + ownNonce_;
}

KeyedHandshake::Step KeyedHandshake::receive(std::string_view bytes) {
  Step step;
  if (state_ != HandshakeState::Waiting) {
    return step;
  }
  pending_.append(bytes);
  if (peerNonce_.empty()) {
    // A peer that is not keyed gives itself away in its first bytes; waiting for a whole hello
    // from it could wait forever.
    const std::size_t magicRead = std::min(pending_.size(), HANDSHAKE_MAGIC.size());
    // Compares only as much magic as has arrived: "ZS" passes and waits for more, while "GE" fails
    // at once.
    if (std::string_view(pending_).substr(0, magicRead) != HANDSHAKE_MAGIC.substr(0, magicRead)) {
      fail("the peer is not keyed (no room key, or another program)");
      return {};
    }
    if (pending_.size() < HELLO_BYTES) {
      return step;
    }
    peerNonce_ = pending_.substr(HANDSHAKE_MAGIC.size(), HANDSHAKE_NONCE_BYTES);
    pending_.erase(0, HELLO_BYTES);
    // An equal nonce can only be this side's own hello turned back.
    if (peerNonce_ == ownNonce_) {
      fail("the peer sent this side's own hello back");
      return {};
    }
    // Read while this side's own nonce is still out, so that of the two ends of a connection to
    // this program, the first to read the other's hello always refuses it.
    if (ownNonces_ != nullptr && ownNonces_->contains(peerNonce_)) {
      fail("the peer's hello is one this program sent: a connection to itself");
      return {};
    }
    step.reply = proof(side_);
    if (step.reply.size() != PROOF_BYTES) {
      fail("the platform could not compute this side's proof");
      return {};
    }
  }
  // A non-empty `peerNonce_` marks the hello as read, so the proof is sent once; the peer's proof
  // may come in this call or in a later one.
  if (pending_.size() < PROOF_BYTES) {
    return step;
  }
  // The expected proof is computed with the peer's label, so a proof carrying this side's own
  // label fails here.
  if (!sameBytes(std::string_view(pending_).substr(0, PROOF_BYTES), proof(otherSide(side_)))) {
    fail("the peer's proof does not check (wrong key, a reflected proof or a replayed session)");
    return {};
  }
  // Both ends order the nonces by role, not by own and peer, so both derive the same two keys.
  const std::string salt = connectingNonce() + acceptingNonce();
  const std::string fromConnecting = hkdfSha256(crypto_, connectionKey_, salt, CONNECTING_FRAMES_LABEL, AES256_KEY_BYTES);
  const std::string fromAccepting = hkdfSha256(crypto_, connectionKey_, salt, ACCEPTING_FRAMES_LABEL, AES256_KEY_BYTES);
  if (fromConnecting.size() != AES256_KEY_BYTES || fromAccepting.size() != AES256_KEY_BYTES) {
    fail("the platform could not derive the frame keys");
    return {};
  }
  const bool connecting = side_ == ConnectionSide::Connecting;
  // One side's sending key is the other side's receiving key.
  sendingKey_ = connecting ? fromConnecting : fromAccepting;
  receivingKey_ = connecting ? fromAccepting : fromConnecting;
  // Bytes past the proof are already frames; the caller passes them on to the frame opener.
  step.leftover = pending_.substr(PROOF_BYTES);
  pending_.clear();
  state_ = HandshakeState::Done;
  finishWithOwnNonce();
  return step;
}

// Each side computes both proofs: its own to send and the peer's to check.
std::string KeyedHandshake::proof(ConnectionSide prover) const {
  const std::string_view label = prover == ConnectionSide::Connecting ? CONNECTING_PROOF_LABEL : ACCEPTING_PROOF_LABEL;
  return crypto_.hmacSha256(connectionKey_, std::string(label) + connectingNonce() + acceptingNonce() +
                                                addressBytes(ends_.connecting) + addressBytes(ends_.accepting));
}

const std::string& KeyedHandshake::connectingNonce() const {
  return side_ == ConnectionSide::Connecting ? ownNonce_ : peerNonce_;
}

const std::string& KeyedHandshake::acceptingNonce() const {
  return side_ == ConnectionSide::Accepting ? ownNonce_ : peerNonce_;
}

// Clearing `pending_` drops any unproven bytes; later `receive` calls return an empty Step because
// the state is no longer Waiting.
void KeyedHandshake::fail(std::string reason) {
  state_ = HandshakeState::Failed;
  failure_ = std::move(reason);
  pending_.clear();
  finishWithOwnNonce();
}

}  // namespace zorvi
