#pragma once
// The opening of every connection in a keyed room, before any protocol byte. Both sides send a
// hello at once; on the peer's hello each sends its proof of the key; on the peer's proof each
// derives its two frame keys:
//
//   hello: "ZSK1" (4 bytes) | nonce (32 random bytes)
//   proof: HMAC-SHA256(connection key, label | connecting side's nonce | accepting side's nonce
//                      | connecting side's IPv4 address | accepting side's IPv4 address)
//
// The addresses (4 bytes each, network order) are the two ends as this side's socket sees them;
// on a LAN without address translation both sides see the same two, and a relay that splices a
// connection onto another host changes one of them, so the proofs fail. The labels differ by side,
// so a proof reflected back to its sender fails; a hello carrying a nonce this program has out
// (OwnNonces) is its own and is refused before any proof is sent. Frame keys:
// HKDF-SHA256(connection key, salt = connecting nonce | accepting nonce, info = direction label).
// Nothing the peer sends before its proof checks out is ever handed on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "roomkey/Crypto.h"
#include "roomkey/OwnNonces.h"

namespace zorvi {

inline constexpr std::string_view HANDSHAKE_MAGIC = "ZSK1";
inline constexpr std::size_t HANDSHAKE_NONCE_BYTES = 32;
inline constexpr std::size_t HELLO_BYTES = 4 + HANDSHAKE_NONCE_BYTES;
inline constexpr std::size_t PROOF_BYTES = SHA256_BYTES;

enum class ConnectionSide { Connecting, Accepting };

// The IPv4 addresses of a connection's two ends as one side sees them, as numbers (127.0.0.1 is
// 0x7F000001).
struct ConnectionEnds {
  std::uint32_t connecting = 0;
  std::uint32_t accepting = 0;
};

enum class HandshakeState { Waiting, Done, Failed };

class KeyedHandshake {
 public:
  // `crypto` must outlive the handshake; `connectionKey` is RoomKey::connectionKey. `ownNonces`
  // (the program's, where it has one) must outlive it too: this side's nonce is in it from now
  // until the handshake is done, failed or destroyed. `ends` as this side's socket sees them.
  KeyedHandshake(Crypto& crypto, std::string connectionKey, ConnectionSide side, OwnNonces* ownNonces = nullptr,
                 ConnectionEnds ends = {});
  ~KeyedHandshake();

  KeyedHandshake(const KeyedHandshake&) = delete;
  KeyedHandshake& operator=(const KeyedHandshake&) = delete;

  // This side's hello, to be sent first. Empty when the platform gives no random bytes: fail then.
  std::string hello();

  struct Step {
    std::string reply;     // to send now (this side's proof, once the peer's hello is in)
    std::string leftover;  // bytes after the peer's proof: the first frames, once Done
  };
  // Takes bytes read from the peer, in order. Once Done or Failed, takes nothing more.
  Step receive(std::string_view bytes);

  HandshakeState state() const { return state_; }
  // Why it failed, in English for the diagnostic log ("the peer is not keyed", "wrong key", ...).
  const std::string& failure() const { return failure_; }

  // Once Done: the 32-byte AES-256-GCM keys of this side's frames and of the peer's.
  const std::string& sendingKey() const { return sendingKey_; }
  const std::string& receivingKey() const { return receivingKey_; }

 private:
  // HMAC-SHA256 under the connection key over the prover's label, both nonces and both ends.
  std::string proof(ConnectionSide prover) const;
  const std::string& connectingNonce() const;
  const std::string& acceptingNonce() const;
  void fail(std::string reason);
  void finishWithOwnNonce();

  Crypto& crypto_;
  const std::string connectionKey_;
  const ConnectionSide side_;
  const ConnectionEnds ends_;
  OwnNonces* ownNonces_;  // null once this side's nonce is out of it
  HandshakeState state_ = HandshakeState::Waiting;
  std::string failure_;
  std::string ownNonce_;
  std::string peerNonce_;
  std::string pending_;  // bytes of the peer's hello or proof read so far
  std::string sendingKey_;
  std::string receivingKey_;
};

}  // namespace zorvi
