/*
 * Exercises DatagramSeal, which frames text as 4 magic bytes, 16 further bytes, an 8-byte run, an
 * 8-byte count and the text, then a 32-byte tag. On receipt, each datagram is sorted into a
 * verdict. The size is checked before any tag is computed. Replays are refused in two ways: a
 * ReplayMemory of recent nonces, and a RunMemory keeping the highest count taken from each run.
 * Every refusal returns empty text. With a broken primitive, sealing yields nothing and opening
 * takes nothing.
 */
#include "roomkey/SealedDatagram.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/TestCrypto.h"

namespace zorvi {
namespace {

// What an unkeyed machine looks for in a datagram (session/LanDiscovery.h).
constexpr std::string_view SCAN_WORD = "zorvi局域网扫描";
// Plain text an unkeyed machine acts on; sealed copies must not read as it.
constexpr std::string_view DISCONNECT = "zorvi断开服务器连接";
// 34 UTF-8 bytes: 5 ASCII letters, six three-byte characters and an 11-character address.
constexpr std::string_view SCAN = "zorvi局域网扫描：192.168.3.7";

class SealedDatagramTest : public ::testing::Test {
 protected:
  OpenSslCrypto crypto;
  // Both ends share one 32-byte key but are separate seals, so neither sees the other's datagrams
  // as its own.
  const std::string roomKey = std::string(32, '\x5A');
  DatagramSeal sender{crypto, roomKey};
  DatagramSeal receiver{crypto, roomKey};
};

TEST_F(SealedDatagramTest, ASealedDatagramIsTakenOnceWithItsText) {
  const std::string sealed = sender.seal(SCAN);
  // 4 + 16 + 8 + 8 framing bytes, then the 34-byte text, then the 32-byte tag: 102 bytes in all.
  ASSERT_EQ(sealed.size(), 4 + 16 + 8 + 8 + SCAN.size() + 32);
  const OpenedDatagram first = receiver.open(sealed);
  EXPECT_EQ(first.verdict, DatagramVerdict::Taken);
  EXPECT_EQ(first.text, SCAN);
  // Opening the same bytes again is a replay, and the text is withheld.
  const OpenedDatagram replay = receiver.open(sealed);
  EXPECT_EQ(replay.verdict, DatagramVerdict::Replayed);
  EXPECT_EQ(replay.text, "");
}

TEST_F(SealedDatagramTest, TheSameTextSealedTwiceIsTwoDatagramsBothTaken) {
  const std::string first = sender.seal(DISCONNECT);
  const std::string second = sender.seal(DISCONNECT);
  // Each seal advances the count, so identical text gives different bytes, and the second is not
  // taken for a replay.
  EXPECT_NE(first, second);
  EXPECT_EQ(receiver.open(first).verdict, DatagramVerdict::Taken);
  EXPECT_EQ(receiver.open(second).verdict, DatagramVerdict::Taken);
}

TEST_F(SealedDatagramTest, UntaggedWronglyTaggedAndTruncatedDatagramsAreRefused) {
  OpenSslCrypto otherCrypto;
  DatagramSeal otherRoom(otherCrypto, std::string(32, '\x5B'));
  const std::string sealed = sender.seal(SCAN);
  const std::string oneByteText = sender.seal("x");
  struct Refused {
    const char* name;
    std::string datagram;
    DatagramVerdict verdict;
  };
  const Refused cases[] = {
      {"a plain scan", std::string(SCAN), DatagramVerdict::NotSealed},
      {"a plain disconnect", std::string(DISCONNECT), DatagramVerdict::NotSealed},
      {"empty", "", DatagramVerdict::NotSealed},
      {"sealed under another key", otherRoom.seal(SCAN), DatagramVerdict::WrongTag},
      {"one byte short", sealed.substr(0, sealed.size() - 1), DatagramVerdict::WrongTag},
      {"one byte added", sealed + "x", DatagramVerdict::WrongTag},
      {"text of another datagram under its tag",
       sealed.substr(0, 20) + std::string(DISCONNECT) + sealed.substr(sealed.size() - 32), DatagramVerdict::WrongTag},
      {"shorter than a seal", oneByteText.substr(0, oneByteText.size() - 2), DatagramVerdict::NotSealed},
  };
  for (const Refused& entry : cases) {
    const OpenedDatagram opened = receiver.open(entry.datagram);
    EXPECT_EQ(opened.verdict, entry.verdict) << entry.name;
    EXPECT_EQ(opened.text, "") << entry.name;
  }
  // Refused datagrams leave no trace: the genuine one is still taken.
  EXPECT_EQ(receiver.open(sealed).verdict, DatagramVerdict::Taken);
}

TEST_F(SealedDatagramTest, EveryTruncationAndEveryFlippedBitIsRefusedAndPoisonsNothing) {
  const std::string sealed = sender.seal(SCAN);
  // Every prefix, including the empty one, must be refused with no text, whatever the verdict.
  for (std::size_t length = 0; length < sealed.size(); ++length) {
    const OpenedDatagram opened = receiver.open(sealed.substr(0, length));
    EXPECT_NE(opened.verdict, DatagramVerdict::Taken) << "cut to " << length << " bytes";
    EXPECT_EQ(opened.text, "") << "cut to " << length << " bytes";
  }
  for (std::size_t bit = 0; bit < sealed.size() * 8; ++bit) {
    std::string flipped = sealed;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    const OpenedDatagram opened = receiver.open(flipped);
    // Bits 0 to 31 are the 4 magic bytes, and changing one makes the datagram not look sealed.
    // Every later bit, in the 16 bytes, run, count, text or tag, breaks the tag.
    const DatagramVerdict expected = bit < 32 ? DatagramVerdict::NotSealed : DatagramVerdict::WrongTag;
    EXPECT_EQ(opened.verdict, expected) << "bit " << bit;
    EXPECT_EQ(opened.text, "") << "bit " << bit;
  }
  // None of the refusals above recorded anything that would block the genuine datagram.
  EXPECT_EQ(receiver.open(sealed).verdict, DatagramVerdict::Taken);
}

// Trace at capacity 3: a, b and c fill it, then d pushes out a. The refused repeat of b does not
// refresh it, so the later a pushes out b rather than c, and b is then accepted as new.
TEST(ReplayMemory, TheOldestNonceIsForgottenBeyondCapacity) {
  ReplayMemory memory(3);
  for (const char* nonce : {"a", "b", "c"}) {
    EXPECT_TRUE(memory.remember(nonce)) << nonce;
  }
  EXPECT_FALSE(memory.remember("a"));
  EXPECT_TRUE(memory.remember("d"));  // "a" is forgotten now
  EXPECT_FALSE(memory.remember("b"));
  EXPECT_FALSE(memory.remember("d"));
  EXPECT_TRUE(memory.remember("a"));  // "b" is forgotten now
  EXPECT_TRUE(memory.remember("b"));
  EXPECT_FALSE(memory.remember("a"));
}

TEST(ReplayMemory, AReplayOlderThanTheNonceMemoryIsStillRefusedByItsRun) {
  OpenSslCrypto crypto;
  const std::string key(32, '\x11');
  DatagramSeal sender(crypto, key);
  // The third argument gives the receiver room for 2 nonces, so after three arrivals only the
  // second's and third's are kept.
  DatagramSeal receiver(crypto, key, 2);
  const std::string first = sender.seal(SCAN);
  const std::string second = sender.seal(SCAN);
  const std::string third = sender.seal(SCAN);
  for (const std::string* datagram : {&first, &second, &third}) {
    EXPECT_EQ(receiver.open(*datagram).verdict, DatagramVerdict::Taken);
  }
  EXPECT_EQ(receiver.open(third).verdict, DatagramVerdict::Replayed);
  // first's count of 1 is not above 3, the highest count taken from its run, so the run memory
  // refuses it even though the nonce memory no longer does.
  EXPECT_EQ(receiver.open(first).verdict, DatagramVerdict::Stale);  // its nonce is forgotten, its run is not
}

TEST_F(SealedDatagramTest, AnUnkeyedMachineReadsASealedDatagramAsNeitherScanNorDisconnect) {
  for (const std::string_view text : {SCAN, DISCONNECT}) {
    const std::string sealed = sender.seal(text);
    // Compares only the text before the first zero byte, or the whole datagram if it has none.
    const std::string_view beforeZero = std::string_view(sealed).substr(0, sealed.find('\0'));
    EXPECT_FALSE(beforeZero.starts_with(SCAN_WORD));
    EXPECT_NE(beforeZero, DISCONNECT);
  }
}

TEST(DatagramSealPlatform, NothingIsSealedWhenThePlatformFails) {
  // Without random bytes or HMAC, seal returns an empty string rather than an unsealed or untagged
  // datagram.
  for (const test::BrokenPrimitive broken : {test::BrokenPrimitive::Random, test::BrokenPrimitive::Hmac}) {
    test::BrokenCrypto crypto(broken);
    DatagramSeal seal(crypto, std::string(32, '\x22'));
    EXPECT_EQ(seal.seal(SCAN), "") << static_cast<int>(broken);
  }
}

TEST(DatagramSealPlatform, NothingIsTakenWhenThePlatformCannotCheckTags) {
  OpenSslCrypto working;
  test::BrokenCrypto noHmac(test::BrokenPrimitive::Hmac);
  const std::string key(32, '\x33');
  const std::string sealed = DatagramSeal(working, key).seal(SCAN);
  // The broken HMAC returns an empty string in place of a tag, and no tag is accepted from it.
  EXPECT_EQ(DatagramSeal(noHmac, key).open(sealed).verdict, DatagramVerdict::WrongTag);
}

TEST_F(SealedDatagramTest, EverySealOfOneSenderCarriesItsRunAndTheNextCount) {
  const std::string first = sender.seal(SCAN);
  const std::string second = sender.seal(DISCONNECT);
  // Bytes 20 to 27 hold the run, shared by every seal from one DatagramSeal. Bytes 28 to 35 hold
  // the count, big-endian and starting at 1. The text starts at byte 36.
  EXPECT_EQ(first.substr(20, 8), second.substr(20, 8)) << "one run";
  EXPECT_EQ(first.substr(28, 8), std::string("\0\0\0\0\0\0\0\x01", 8));
  EXPECT_EQ(second.substr(28, 8), std::string("\0\0\0\0\0\0\0\x02", 8));
  EXPECT_EQ(first.substr(36, SCAN.size()), SCAN);
  DatagramSeal restarted(crypto, roomKey);
  // A new DatagramSeal under the same key gets a different run, so its counts starting again at 1
  // are counted apart from the earlier run's.
  EXPECT_NE(restarted.seal(SCAN).substr(20, 8), first.substr(20, 8)) << "a new start draws a new run";
}

// What a receiver makes of datagrams taken in the order given: a count not above the highest one
// taken from the same run is a replay, whatever its nonce; each run counts on its own.
TEST_F(SealedDatagramTest, ADatagramIsTakenOnlyAboveTheHighestCountTakenFromItsRun) {
  DatagramSeal otherSender(crypto, roomKey);
  const std::string one = sender.seal(SCAN);
  const std::string two = sender.seal(SCAN);
  const std::string three = sender.seal(SCAN);
  const std::string otherOne = otherSender.seal(SCAN);
  struct Arrival {
    const std::string* datagram;
    DatagramVerdict verdict;
  };
  // Trace: two sets its run's highest count to 2. one (count 1) is then Stale, and two again is
  // Replayed. otherOne is counted in its own run, and three (3 > 2) is taken. one again is
  // Replayed rather than Stale, so its earlier Stale arrival left its nonce remembered.
  const Arrival arrivals[] = {
      {&two, DatagramVerdict::Taken},    {&one, DatagramVerdict::Stale},    {&two, DatagramVerdict::Replayed},
      {&otherOne, DatagramVerdict::Taken}, {&three, DatagramVerdict::Taken}, {&one, DatagramVerdict::Replayed},
  };
  for (std::size_t index = 0; index < std::size(arrivals); ++index) {
    const OpenedDatagram opened = receiver.open(*arrivals[index].datagram);
    EXPECT_EQ(opened.verdict, arrivals[index].verdict) << "arrival " << index;
    // Only a taken datagram yields its text; every refusal gives empty text.
    EXPECT_EQ(opened.text, opened.verdict == DatagramVerdict::Taken ? std::string(SCAN) : "") << "arrival " << index;
  }
}

TEST_F(SealedDatagramTest, ASealsOwnDatagramComesBackAsItsOwnAndIsNotTaken) {
  const std::string sealed = receiver.seal(SCAN);
  // A seal recognises datagrams from its own run and reports Own, while another seal under the
  // same key takes the same bytes.
  EXPECT_EQ(receiver.open(sealed).verdict, DatagramVerdict::Own);
  EXPECT_EQ(sender.open(sealed).verdict, DatagramVerdict::Taken);
}

TEST(RunMemory, RemembersTheHighestCountOfTheRunsHeardFromLatest) {
  RunMemory memory(2);
  struct Step {
    const char* run;
    std::uint64_t count;
    bool advanced;
  };
  // Capacity 2, and counts must rise strictly within a run. c pushes out b because a was heard
  // from more recently. b then returns as new and pushes out a, so a's count 7 is accepted again.
  const Step steps[] = {
      {"a", 5, true},  {"a", 5, false}, {"a", 4, false}, {"a", 6, true},
      {"b", 1, true},  {"a", 7, true},  // "a" is now the latest heard from, "b" the oldest
      {"c", 1, true},                   // "b" is forgotten
      {"b", 1, true},                   // taken again; "a" is forgotten now
      {"c", 1, false}, {"a", 7, true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(memory.advance(step.run, step.count), step.advanced) << step.run << " " << step.count;
  }
}

// The OpenSSL crypto, counting the HMACs it computes.
class CountingCrypto final : public Crypto {
 public:
  std::string randomBytes(std::size_t count) override { return working_.randomBytes(count); }
  std::string hmacSha256(std::string_view key, std::string_view data) override {
    ++hmacs;
    return working_.hmacSha256(key, data);
  }
  std::string pbkdf2HmacSha256(std::string_view passphrase, std::string_view salt, std::uint32_t iterations,
                               std::size_t length) override {
    return working_.pbkdf2HmacSha256(passphrase, salt, iterations, length);
  }
  std::unique_ptr<AeadKey> aes256Gcm(std::string_view key) override { return working_.aes256Gcm(key); }

  // Reset and read by the test; only hmacSha256 increments it.
  std::atomic<int> hmacs{0};

 private:
  OpenSslCrypto working_;
};

TEST(DatagramSealSize, ADatagramOverTheBoundIsRefusedBeforeItsTagIsComputed) {
  CountingCrypto crypto;
  const std::string key(32, '\x44');
  DatagramSeal receiver(crypto, key);
  struct Sized {
    std::size_t bytes;
    DatagramVerdict verdict;
    int hmacs;
  };
  // At the bound, the filler reaches the tag check, costing one HMAC and failing it. One byte
  // more, or a far larger size, is refused as Oversized with no HMAC at all.
  for (const Sized& sized : {Sized{MAX_SEALED_DATAGRAM_BYTES, DatagramVerdict::WrongTag, 1},
                             Sized{MAX_SEALED_DATAGRAM_BYTES + 1, DatagramVerdict::Oversized, 0},
                             Sized{65507, DatagramVerdict::Oversized, 0}}) {
    crypto.hmacs = 0;
    // Starts with the magic, so the datagram is not refused as unsealed; its total length is
    // sized.bytes.
    const std::string datagram = std::string(SEALED_DATAGRAM_MAGIC) + std::string(sized.bytes - 4, 'z');
    EXPECT_EQ(receiver.open(datagram).verdict, sized.verdict) << sized.bytes << " bytes";
    EXPECT_EQ(crypto.hmacs.load(), sized.hmacs) << sized.bytes << " bytes";
  }
}

TEST(DatagramSealSize, NothingOverTheBoundIsSealedAndTheLargestTextFitsExactly) {
  OpenSslCrypto crypto;
  const std::string key(32, '\x45');
  DatagramSeal sender(crypto, key);
  DatagramSeal receiver(crypto, key);
  // The bound minus the 68 bytes of framing and tag is the longest text a seal can carry.
  const std::size_t largestText = MAX_SEALED_DATAGRAM_BYTES - (4 + 16 + 8 + 8 + 32);
  const std::string largest = sender.seal(std::string(largestText, 't'));
  EXPECT_EQ(largest.size(), MAX_SEALED_DATAGRAM_BYTES);
  EXPECT_EQ(receiver.open(largest).verdict, DatagramVerdict::Taken);
  // One byte more would exceed the bound, so seal returns an empty string.
  EXPECT_EQ(sender.seal(std::string(largestText + 1, 't')), "");
}

}  // namespace
}  // namespace zorvi
