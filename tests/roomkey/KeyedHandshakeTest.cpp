/*
 * Exercises KeyedHandshake, in which two sides sharing a room connection key each send a hello,
 * answer the other's hello with a proof, and check the other's proof before taking a pair of frame
 * keys. The fixture's talk helper lets the hellos cross and then the proofs. Other tests deliver
 * bytes one at a time, all in one read with frames behind them, reflected, replayed, or from peers
 * that are not keyed. An OwnNonces shared by the handshakes of one program lets a side spot its
 * own hello coming back. ConnectionEnds tie the proofs to the addresses each side sees, and
 * BrokenCrypto shows that a failing random or HMAC primitive ends the handshake as Failed.
 */
#include "roomkey/KeyedHandshake.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "roomkey/Frames.h"
#include "roomkey/OwnNonces.h"
#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/TestCrypto.h"

namespace zorvi {
namespace {

// Two different 32-byte room keys: handshakes that share the first must succeed, and a side
// holding the second must fail.
const std::string ROOM_CONNECTION_KEY(32, '\x6C');
const std::string OTHER_ROOM_KEY(32, '\x6D');

// What each side wrote to the wire, in order: its hello, then its proof.
struct Recorded {
  // The connecting side's hello followed by its proof.
  std::string connecting;
  std::string accepting;
};

class KeyedHandshakeTest : public ::testing::Test {
 protected:
  // Both hellos cross, then both proofs, each side's bytes delivered in one read.
  Recorded talk(KeyedHandshake& connectingSide, KeyedHandshake& acceptingSide) {
    // Both hellos are taken before either side receives anything, so each proof is made in answer
    // to the other side's hello, as when the two hellos cross on the wire.
    Recorded wire{connectingSide.hello(), acceptingSide.hello()};
    // The reply to the peer's hello is this side's proof, or empty if the side has already failed.
    const std::string connectingProof = connectingSide.receive(wire.accepting).reply;
    const std::string acceptingProof = acceptingSide.receive(wire.connecting).reply;
    wire.connecting += connectingProof;
    wire.accepting += acceptingProof;
    // Each proof is delivered alone, so nothing should be handed on as leftover, the bytes that
    // follow the handshake.
    EXPECT_EQ(connectingSide.receive(acceptingProof).leftover, "");
    EXPECT_EQ(acceptingSide.receive(connectingProof).leftover, "");
    return wire;
  }

  // Declared above the handshakes, which are built from it, because members are constructed in
  // declaration order.
  OpenSslCrypto crypto;
  KeyedHandshake connecting{crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting};
  KeyedHandshake accepting{crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting};
};

TEST_F(KeyedHandshakeTest, BothSidesWithTheKeyAreDoneWithCrossMatchingFrameKeys) {
  const Recorded wire = talk(connecting, accepting);
  // Each side wrote exactly one hello and one proof, with nothing more.
  EXPECT_EQ(wire.connecting.size(), HELLO_BYTES + PROOF_BYTES);
  EXPECT_EQ(wire.accepting.size(), HELLO_BYTES + PROOF_BYTES);
  ASSERT_EQ(connecting.state(), HandshakeState::Done) << connecting.failure();
  ASSERT_EQ(accepting.state(), HandshakeState::Done) << accepting.failure();
  EXPECT_EQ(connecting.sendingKey().size(), 32u);
  // The keys cross over: what one side sends with, the other receives with. Each direction has its
  // own key, and neither is the room key itself.
  EXPECT_EQ(connecting.sendingKey(), accepting.receivingKey());
  EXPECT_EQ(connecting.receivingKey(), accepting.sendingKey());
  EXPECT_NE(connecting.sendingKey(), connecting.receivingKey());
  EXPECT_NE(connecting.sendingKey(), ROOM_CONNECTION_KEY);

  // Sealing with the accepting side's sending key and opening with the connecting side's receiving
  // key shows that the keys work with the frame layer.
  FrameSealer sealer(crypto, accepting.sendingKey());
  FrameOpener opener(crypto, connecting.receivingKey());
  EXPECT_EQ(opener.receive(sealer.seal("192.168.3.7")).plaintext, "192.168.3.7");
}

// Two handshakes with the same room key must still end with different frame keys.
TEST_F(KeyedHandshakeTest, EachConnectionHasFrameKeysOfItsOwn) {
  talk(connecting, accepting);
  KeyedHandshake nextConnecting(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting);
  KeyedHandshake nextAccepting(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting);
  talk(nextConnecting, nextAccepting);
  ASSERT_EQ(nextConnecting.state(), HandshakeState::Done);
  EXPECT_NE(nextConnecting.sendingKey(), connecting.sendingKey());
  EXPECT_NE(nextConnecting.receivingKey(), connecting.receivingKey());
}

// A key mismatch fails both sides, leaves a failure text, and gives no sending key.
TEST_F(KeyedHandshakeTest, AWrongKeyFailsOnBothSides) {
  KeyedHandshake otherRoom(crypto, OTHER_ROOM_KEY, ConnectionSide::Accepting);
  talk(connecting, otherRoom);
  EXPECT_EQ(connecting.state(), HandshakeState::Failed);
  EXPECT_EQ(otherRoom.state(), HandshakeState::Failed);
  EXPECT_NE(connecting.failure(), "");
  EXPECT_EQ(connecting.sendingKey(), "");
}

// Bytes that cannot begin a hello fail at once with "not keyed" in the failure text, and no reply
// is sent. A hello of another format fails as soon as one of its bytes differs.
TEST_F(KeyedHandshakeTest, APeerThatIsNotKeyedFailsAtItsFirstByte) {
  const std::string plainReads[] = {
      "192.168.3.7",                      // an unkeyed machine's greeting, shorter than a hello
      "z",                                // the first byte of a plain scan word
      "ZSK2" + std::string(32, '\x01'),   // a hello of another format
      std::string("\0\0\0\x10", 4),      // a frame's length, as if the handshake were skipped
  };
  for (const std::string& read : plainReads) {
    KeyedHandshake side(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting);
    const KeyedHandshake::Step step = side.receive(read);
    EXPECT_EQ(side.state(), HandshakeState::Failed) << read;
    EXPECT_NE(side.failure().find("not keyed"), std::string::npos) << side.failure();
    EXPECT_EQ(step.reply, "") << read;
  }
}

// A prefix of the magic is not yet a failure: the side keeps waiting.
TEST_F(KeyedHandshakeTest, APartOfTheMagicWaitsForMore) {
  EXPECT_EQ(accepting.receive("ZS").reply, "");
  EXPECT_EQ(accepting.state(), HandshakeState::Waiting);
}

// Fails even without an OwnNonces, so the side itself recognises its own hello.
TEST_F(KeyedHandshakeTest, ItsOwnHelloFedBackFails) {
  EXPECT_EQ(connecting.receive(connecting.hello()).reply, "");
  EXPECT_EQ(connecting.state(), HandshakeState::Failed);
}

// The side answers the peer's hello with a proof, then gets that same proof back. It must not
// accept the proof, so a proof from one direction cannot pass as one from the other.
TEST_F(KeyedHandshakeTest, ItsOwnProofReflectedBackFails) {
  const std::string ownProof = connecting.receive(accepting.hello()).reply;
  ASSERT_EQ(ownProof.size(), PROOF_BYTES);
  connecting.receive(ownProof);
  EXPECT_EQ(connecting.state(), HandshakeState::Failed);
  EXPECT_EQ(connecting.sendingKey(), "");
}

// Two connecting sides both fail, so the side's role is part of what the proofs check.
TEST_F(KeyedHandshakeTest, TwoSidesThatBothConnectFail) {
  KeyedHandshake alsoConnecting(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting);
  talk(connecting, alsoConnecting);
  EXPECT_EQ(connecting.state(), HandshakeState::Failed);
  EXPECT_EQ(alsoConnecting.state(), HandshakeState::Failed);
}

// A finished session's recorded bytes, replayed to new sides holding the same key, make each of
// them fail, even with frames appended after the proof.
TEST_F(KeyedHandshakeTest, AReplayedWholeSessionFailsAgainstFreshSides) {
  const Recorded wire = talk(connecting, accepting);
  ASSERT_EQ(connecting.state(), HandshakeState::Done);
  KeyedHandshake freshAccepting(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting);
  freshAccepting.receive(wire.connecting);
  EXPECT_EQ(freshAccepting.state(), HandshakeState::Failed);
  KeyedHandshake freshConnecting(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting);
  freshConnecting.receive(wire.accepting + "frames that followed");
  EXPECT_EQ(freshConnecting.state(), HandshakeState::Failed);
}

// The proof appears only in reply to the last byte of the peer's hello. Every earlier byte gets an
// empty reply.
TEST_F(KeyedHandshakeTest, ByteByByteDeliveryWorksAndTheProofComesWithTheHellosLastByte) {
  const std::string connectingHello = connecting.hello();
  const std::string acceptingHello = accepting.hello();
  std::string connectingProof;
  for (std::size_t index = 0; index < acceptingHello.size(); ++index) {
    connectingProof = connecting.receive(acceptingHello.substr(index, 1)).reply;
    EXPECT_EQ(connectingProof.empty(), index + 1 < acceptingHello.size()) << "byte " << index;
  }
  std::string acceptingProof;
  for (const char byte : connectingHello) {
    acceptingProof += accepting.receive(std::string(1, byte)).reply;
  }
  // While the proof arrives byte by byte, the side stays Waiting and hands nothing on.
  for (const char byte : acceptingProof) {
    EXPECT_EQ(connecting.state(), HandshakeState::Waiting);
    EXPECT_EQ(connecting.receive(std::string(1, byte)).leftover, "");
  }
  for (const char byte : connectingProof) {
    accepting.receive(std::string(1, byte));
  }
  EXPECT_EQ(connecting.state(), HandshakeState::Done);
  EXPECT_EQ(accepting.state(), HandshakeState::Done);
  EXPECT_EQ(connecting.sendingKey(), accepting.receivingKey());
}

// One read holding hello, proof and frames gives the proof as the reply and the frames as
// leftover. After Done, receive takes nothing and returns nothing, so the caller must route frames
// elsewhere.
TEST_F(KeyedHandshakeTest, BytesAfterTheProofAreHandedOnAndNothingMoreIsTaken) {
  const std::string connectingHello = connecting.hello();
  const std::string acceptingProof = accepting.receive(connectingHello).reply;
  const KeyedHandshake::Step step = connecting.receive(accepting.hello() + acceptingProof + "first frames");
  EXPECT_EQ(step.reply.size(), PROOF_BYTES);
  EXPECT_EQ(step.leftover, "first frames");
  EXPECT_EQ(connecting.state(), HandshakeState::Done);
  const KeyedHandshake::Step later = connecting.receive("more frames");
  EXPECT_EQ(later.reply, "");
  EXPECT_EQ(later.leftover, "");
}

// Failure is final: bytes that arrive after it give neither a reply nor leftover.
TEST_F(KeyedHandshakeTest, BytesAfterAFailureAreIgnored) {
  KeyedHandshake otherRoom(crypto, OTHER_ROOM_KEY, ConnectionSide::Accepting);
  const std::string wrongProof = otherRoom.receive(connecting.hello()).reply;
  const KeyedHandshake::Step failing = connecting.receive(otherRoom.hello() + wrongProof + "frames");
  EXPECT_EQ(connecting.state(), HandshakeState::Failed);
  EXPECT_EQ(failing.reply, "");
  EXPECT_EQ(failing.leftover, "");
  // Even the genuine peer cannot revive it.
  const std::string rightProof = accepting.receive(connecting.hello()).reply;
  const KeyedHandshake::Step after = connecting.receive(accepting.hello() + rightProof);
  EXPECT_EQ(connecting.state(), HandshakeState::Failed);
  EXPECT_EQ(after.reply, "");
  EXPECT_EQ(connecting.sendingKey(), "");
}

// Both ends of a connection that leads back to one program: whichever reads the other's hello
// first refuses it before sending a proof, so neither side is ever done.
TEST_F(KeyedHandshakeTest, AConnectionToThisProgramItselfIsRefusedBeforeAnyProof) {
  // Both orders are tried, since either end may read the other's hello first.
  for (const bool connectingReadsFirst : {true, false}) {
    SCOPED_TRACE(connectingReadsFirst ? "the connecting side reads first" : "the accepting side reads first");
    // A single OwnNonces shared by both handshakes stands for a single running program.
    OwnNonces program;
    KeyedHandshake out(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting, &program);
    KeyedHandshake in(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, &program);
    const std::string outHello = out.hello();
    const std::string inHello = in.hello();
    KeyedHandshake& first = connectingReadsFirst ? out : in;
    KeyedHandshake& second = connectingReadsFirst ? in : out;
    const KeyedHandshake::Step firstStep = first.receive(connectingReadsFirst ? inHello : outHello);
    EXPECT_EQ(firstStep.reply, "") << "a proof went out";
    EXPECT_EQ(first.state(), HandshakeState::Failed);
    // The failure text is compared exactly.
    EXPECT_EQ(first.failure(), "the peer's hello is one this program sent: a connection to itself");
    // The second may send its proof (the first's nonce is no longer out), but gets none back.
    second.receive(connectingReadsFirst ? outHello : inHello);
    EXPECT_NE(second.state(), HandshakeState::Done);
  }
}

// A nonce is listed in OwnNonces from the moment the side is built until its handshake is done or
// failed, or the side is destroyed.
TEST_F(KeyedHandshakeTest, ANonceIsOutOnlyUntilItsHandshakeIsDoneFailedOrGone) {
  OwnNonces program;
  OwnNonces peerProgram;
  // The nonce is the hello with the magic removed from its front.
  const auto nonceOf = [](KeyedHandshake& side) { return side.hello().substr(HANDSHAKE_MAGIC.size()); };
  auto done = std::make_unique<KeyedHandshake>(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting, &program);
  KeyedHandshake peer(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, &peerProgram);
  const std::string doneNonce = nonceOf(*done);
  EXPECT_TRUE(program.contains(doneNonce));
  talk(*done, peer);
  ASSERT_EQ(done->state(), HandshakeState::Done);
  EXPECT_FALSE(program.contains(doneNonce));
  // The peer's nonce is likewise removed from its own program once it is done.
  EXPECT_FALSE(peerProgram.contains(nonceOf(peer)));

  KeyedHandshake failed(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, &program);
  const std::string failedNonce = nonceOf(failed);
  failed.receive("not keyed");
  EXPECT_FALSE(program.contains(failedNonce));

  // Held in a unique_ptr so that reset destroys it in the middle of the test, and its destructor
  // removes the nonce.
  auto gone = std::make_unique<KeyedHandshake>(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, &program);
  const std::string goneNonce = nonceOf(*gone);
  EXPECT_TRUE(program.contains(goneNonce));
  gone.reset();
  EXPECT_FALSE(program.contains(goneNonce));
}

// Other nonces out in the same program do not block a genuine peer; only meeting one's own hello
// does.
TEST_F(KeyedHandshakeTest, TwoProgramsWithTheKeyStillMeetWhileEachHasOtherNoncesOut) {
  OwnNonces first;
  OwnNonces second;
  KeyedHandshake firstWaiting(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, &first);
  KeyedHandshake secondWaiting(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, &second);
  KeyedHandshake out(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting, &first);
  KeyedHandshake in(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, &second);
  talk(out, in);
  EXPECT_EQ(out.state(), HandshakeState::Done) << out.failure();
  EXPECT_EQ(in.state(), HandshakeState::Done) << in.failure();
}

// Each side's view of the two ends goes into both proofs: they check only when both sides see the
// same two addresses, as they do on a LAN without address translation.
TEST_F(KeyedHandshakeTest, TheProofsHoldOnlyWhenBothSidesSeeTheSameEnds) {
  constexpr std::uint32_t MACHINE = 0x0A4D010B;  // 10.77.1.11
  constexpr std::uint32_t CONTROLLER = 0x0A4D010A;
  constexpr std::uint32_t OTHER_CONTROLLER = 0x0A4D010C;
  struct Views {
    const char* name;
    ConnectionEnds connecting;
    ConnectionEnds accepting;
    bool done;
  };
  // The swapped row shows that the order of the two ends counts, not just which addresses they
  // are.
  const Views cases[] = {
      {"the same ends", {MACHINE, CONTROLLER}, {MACHINE, CONTROLLER}, true},
      {"spliced onto another controller", {MACHINE, CONTROLLER}, {MACHINE, OTHER_CONTROLLER}, false},
      {"relayed from another machine's address", {MACHINE, CONTROLLER}, {OTHER_CONTROLLER, CONTROLLER}, false},
      {"the ends swapped", {MACHINE, CONTROLLER}, {CONTROLLER, MACHINE}, false},
  };
  for (const Views& views : cases) {
    SCOPED_TRACE(views.name);
    // nullptr means no OwnNonces is kept for this side.
    KeyedHandshake out(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting, nullptr, views.connecting);
    KeyedHandshake in(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Accepting, nullptr, views.accepting);
    talk(out, in);
    EXPECT_EQ(out.state() == HandshakeState::Done, views.done) << out.failure();
    EXPECT_EQ(in.state() == HandshakeState::Done, views.done) << in.failure();
  }
}

// Without random bytes the side cannot form a hello, so it fails before anything is sent.
TEST(KeyedHandshakePlatform, NoRandomBytesMeansNoHelloAndAFailedHandshake) {
  test::BrokenCrypto crypto(test::BrokenPrimitive::Random);
  KeyedHandshake side(crypto, ROOM_CONNECTION_KEY, ConnectionSide::Connecting);
  EXPECT_EQ(side.hello(), "");
  EXPECT_EQ(side.state(), HandshakeState::Failed);
}

// The peer works normally. Only the side whose HMAC fails ends without a proof.
TEST(KeyedHandshakePlatform, NoHmacMeansNoProofAndAFailedHandshake) {
  OpenSslCrypto working;
  test::BrokenCrypto noHmac(test::BrokenPrimitive::Hmac);
  KeyedHandshake peer(working, ROOM_CONNECTION_KEY, ConnectionSide::Accepting);
  KeyedHandshake side(noHmac, ROOM_CONNECTION_KEY, ConnectionSide::Connecting);
  EXPECT_EQ(side.receive(peer.hello()).reply, "");
  EXPECT_EQ(side.state(), HandshakeState::Failed);
}

}  // namespace
}  // namespace zorvi
