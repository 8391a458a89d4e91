// How much a keyed stream lets its endpoint read before the peer has proven the key: the rest of
// the peer's hello and proof, never a byte more, and nothing once it failed.

#include "roomkey/KeyedStream.h"

#include <gtest/gtest.h>

#include <string>

#include "roomkey/OwnNonces.h"
#include "roomkey/openssl/OpenSslCrypto.h"

namespace zorvi {
namespace {

const std::string CONNECTION_KEY(32, '\x5a');
const ConnectionEnds ENDS{0x7F000002, 0x7F000001};  // 127.0.0.2 connecting to 127.0.0.1, as both sides see it

TEST(KeyedStream, UntilReadyItWantsOnlyTheRestOfThePeersHelloAndProof) {
  OpenSslCrypto crypto;
  OwnNonces acceptingProgram;
  OwnNonces connectingProgram;
  KeyedStream accepting(crypto, CONNECTION_KEY, ConnectionSide::Accepting, acceptingProgram, ENDS);
  KeyedStream connecting(crypto, CONNECTION_KEY, ConnectionSide::Connecting, connectingProgram, ENDS);
  const std::string fromConnecting = connecting.hello() + connecting.receive(accepting.hello()).reply;
  ASSERT_EQ(fromConnecting.size(), HELLO_BYTES + PROOF_BYTES);

  // The accepting side takes the connecting side's bytes in pieces of 1, 10 and the rest.
  EXPECT_EQ(accepting.handshakeBytesWanted(), HELLO_BYTES + PROOF_BYTES);
  EXPECT_FALSE(accepting.receive(fromConnecting.substr(0, 1)).failed);
  EXPECT_EQ(accepting.handshakeBytesWanted(), HELLO_BYTES + PROOF_BYTES - 1);
  EXPECT_FALSE(accepting.receive(fromConnecting.substr(1, 10)).failed);
  EXPECT_EQ(accepting.handshakeBytesWanted(), HELLO_BYTES + PROOF_BYTES - 11);
  EXPECT_TRUE(accepting.receive(fromConnecting.substr(11)).becameReady);
  EXPECT_EQ(accepting.handshakeBytesWanted(), 0u);

  KeyedStream refused(crypto, CONNECTION_KEY, ConnectionSide::Accepting, acceptingProgram, ENDS);
  EXPECT_TRUE(refused.receive("【[&zorvi").failed);
  EXPECT_EQ(refused.handshakeBytesWanted(), 0u);
}

}  // namespace
}  // namespace zorvi
