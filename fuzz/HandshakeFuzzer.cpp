// The keyed handshake reader, either side, over arbitrary bytes cut where the input chooses. This
// side's nonce is fixed and the connection key too, so the seeds can hold a genuine peer's hello
// and proof and the fuzzer starts from handshakes that succeed.
//
// Input: a side byte (its lowest bit), a cut seed byte, a largest-cut byte, then the peer's bytes.
//
// What must hold: nothing crashes; the outcome does not depend on the cuts; the proof goes out
// once, only after a whole hello; the handshake is done only when the peer's first bytes are
// exactly what a keyed peer with the key sends, and then its frame keys cross-match that peer's
// and every later byte is handed on unchanged; a failed or waiting handshake has no keys.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "fuzz/FuzzSupport.h"
#include "roomkey/KeyedHandshake.h"
#include "roomkey/openssl/OpenSslCrypto.h"

namespace {

using namespace zorvi;
using zorvi::fuzz::require;

// The seeds in corpus/fuzz_handshake hold proofs under this key and over this side's nonce.
const std::string FUZZ_CONNECTION_KEY = "zorvi fuzz connection key, 32 b!";
const std::string FUZZ_OWN_NONCE(HANDSHAKE_NONCE_BYTES, '\x4E');

// OpenSSL with a nonce chosen in advance instead of random bytes.
class FixedNonceCrypto final : public Crypto {
 public:
  explicit FixedNonceCrypto(std::string nonce) : nonce_(std::move(nonce)) {}
  std::string randomBytes(std::size_t count) override { return count == nonce_.size() ? nonce_ : std::string(); }
  std::string hmacSha256(std::string_view key, std::string_view data) override {
    return openSsl_.hmacSha256(key, data);
  }
  std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, std::uint32_t iterations,
                               std::size_t length) override {
    return openSsl_.pbkdf2HmacSha256(passphrase, salt, iterations, length);
  }
  std::unique_ptr<AeadKey> aes256Gcm(std::string_view key) override { return openSsl_.aes256Gcm(key); }

 private:
  std::string nonce_;
  OpenSslCrypto openSsl_;
};

struct Outcome {
  HandshakeState state = HandshakeState::Waiting;
  std::string reply;
  std::string afterProof;  // the leftover, then what the endpoint reads once done
  std::string sendingKey;
  std::string receivingKey;
};

template <typename NextCut>
Outcome handshakeInCuts(ConnectionSide side, std::string_view bytes, NextCut nextCut) {
  FixedNonceCrypto crypto(FUZZ_OWN_NONCE);
  KeyedHandshake handshake(crypto, FUZZ_CONNECTION_KEY, side);
  Outcome outcome;
  std::size_t fed = 0;
  while (!bytes.empty()) {
    const std::size_t length = std::min(nextCut(), bytes.size());
    const HandshakeState before = handshake.state();
    const KeyedHandshake::Step step = handshake.receive(bytes.substr(0, length));
    fed += length;
    if (before != HandshakeState::Waiting) {
      require(step.reply.empty() && step.leftover.empty(), "a finished handshake takes nothing more");
      if (before == HandshakeState::Done) {
        outcome.afterProof += bytes.substr(0, length);
      }
    }
    if (!step.reply.empty()) {
      require(outcome.reply.empty() && step.reply.size() == PROOF_BYTES, "one proof, of its size");
      require(fed >= HELLO_BYTES, "the proof goes out only after the peer's whole hello");
    }
    require(handshake.state() == HandshakeState::Done || step.leftover.empty(), "nothing is handed on before Done");
    outcome.reply += step.reply;
    outcome.afterProof += step.leftover;
    bytes.remove_prefix(length);
  }
  outcome.state = handshake.state();
  outcome.sendingKey = handshake.sendingKey();
  outcome.receivingKey = handshake.receivingKey();
  require(outcome.state != HandshakeState::Failed || !handshake.failure().empty(), "a failure has its reason");
  return outcome;
}

// A keyed peer holding the key and the nonce the bytes announce: what it sends, and its keys.
void requireAGenuinePeer(ConnectionSide side, std::string_view bytes, const Outcome& outcome) {
  const ConnectionSide peerSide = side == ConnectionSide::Connecting ? ConnectionSide::Accepting
                                                                     : ConnectionSide::Connecting;
  FixedNonceCrypto peerCrypto(std::string(bytes.substr(HANDSHAKE_MAGIC.size(), HANDSHAKE_NONCE_BYTES)));
  KeyedHandshake peer(peerCrypto, FUZZ_CONNECTION_KEY, peerSide);
  const std::string peerBytes = peer.hello() + peer.receive(std::string(HANDSHAKE_MAGIC) + FUZZ_OWN_NONCE).reply;
  require(bytes.substr(0, HELLO_BYTES + PROOF_BYTES) == peerBytes, "done only on a keyed peer's hello and proof");
  peer.receive(outcome.reply);
  require(peer.state() == HandshakeState::Done, "the keyed peer accepts this side's proof");
  require(outcome.sendingKey.size() == 32 && outcome.sendingKey == peer.receivingKey() &&
              outcome.receivingKey == peer.sendingKey(),
          "the frame keys cross-match the keyed peer's");
  require(outcome.afterProof == bytes.substr(HELLO_BYTES + PROOF_BYTES), "every byte after the proof is handed on");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvi::fuzz::FuzzBytes input(data, size);
  const ConnectionSide side = (input.takeByte() & 1) != 0 ? ConnectionSide::Accepting : ConnectionSide::Connecting;
  const std::uint8_t cutSeed = input.takeByte();
  const std::size_t largestCut = 1 + input.takeByte() % 80;
  const std::string_view bytes = input.takeRest();

  zorvi::fuzz::CutLengths cuts(cutSeed, largestCut);
  const Outcome cut = handshakeInCuts(side, bytes, [&cuts] { return cuts.next(); });
  const Outcome whole = handshakeInCuts(side, bytes, [&bytes] { return bytes.size(); });
  const Outcome byteByByte = handshakeInCuts(side, bytes, [] { return std::size_t{1}; });
  // A proof reply given before a failure is moot: the connection closes.
  for (const Outcome* other : {&whole, &byteByByte}) {
    require(cut.state == other->state && cut.afterProof == other->afterProof &&
                (cut.state == HandshakeState::Failed || cut.reply == other->reply),
            "where the reads are cut does not change the handshake");
  }
  if (cut.state == HandshakeState::Done) {
    requireAGenuinePeer(side, bytes, cut);
  } else {
    require(cut.sendingKey.empty() && cut.receivingKey.empty(), "no frame keys before Done");
  }
  return 0;
}
