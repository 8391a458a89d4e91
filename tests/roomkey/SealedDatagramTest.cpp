#include "roomkey/SealedDatagram.h"

#include <gtest/gtest.h>

#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/TestCrypto.h"

namespace zorvi {
namespace {

// What an unkeyed machine looks for in a datagram (session/LanDiscovery.h).
constexpr std::string_view SCAN_WORD = "zorvi局域网扫描";
constexpr std::string_view DISCONNECT = "zorvi断开服务器连接";
constexpr std::string_view SCAN = "zorvi局域网扫描：192.168.3.7";

class SealedDatagramTest : public ::testing::Test {
 protected:
  OpenSslCrypto crypto;
  const std::string roomKey = std::string(32, '\x5A');
  DatagramSeal sender{crypto, roomKey};
  DatagramSeal receiver{crypto, roomKey};
};

TEST_F(SealedDatagramTest, ASealedDatagramIsTakenOnceWithItsText) {
  const std::string sealed = sender.seal(SCAN);
  ASSERT_EQ(sealed.size(), 4 + 16 + SCAN.size() + 32);
  const OpenedDatagram first = receiver.open(sealed);
  EXPECT_EQ(first.verdict, DatagramVerdict::Taken);
  EXPECT_EQ(first.text, SCAN);
  const OpenedDatagram replay = receiver.open(sealed);
  EXPECT_EQ(replay.verdict, DatagramVerdict::Replayed);
  EXPECT_EQ(replay.text, "");
}

TEST_F(SealedDatagramTest, TheSameTextSealedTwiceIsTwoDatagramsBothTaken) {
  const std::string first = sender.seal(DISCONNECT);
  const std::string second = sender.seal(DISCONNECT);
  EXPECT_NE(first, second);
  EXPECT_EQ(receiver.open(first).verdict, DatagramVerdict::Taken);
  EXPECT_EQ(receiver.open(second).verdict, DatagramVerdict::Taken);
}

TEST_F(SealedDatagramTest, UntaggedWronglyTaggedAndTruncatedDatagramsAreRefused) {
  OpenSslCrypto otherCrypto;
  const DatagramSeal otherRoom(otherCrypto, std::string(32, '\x5B'));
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
  for (std::size_t length = 0; length < sealed.size(); ++length) {
    const OpenedDatagram opened = receiver.open(sealed.substr(0, length));
    EXPECT_NE(opened.verdict, DatagramVerdict::Taken) << "cut to " << length << " bytes";
    EXPECT_EQ(opened.text, "") << "cut to " << length << " bytes";
  }
  for (std::size_t bit = 0; bit < sealed.size() * 8; ++bit) {
    std::string flipped = sealed;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    const OpenedDatagram opened = receiver.open(flipped);
    const DatagramVerdict expected = bit < 32 ? DatagramVerdict::NotSealed : DatagramVerdict::WrongTag;
    EXPECT_EQ(opened.verdict, expected) << "bit " << bit;
    EXPECT_EQ(opened.text, "") << "bit " << bit;
  }
  EXPECT_EQ(receiver.open(sealed).verdict, DatagramVerdict::Taken);
}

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

TEST(ReplayMemory, AReplayOlderThanTheMemoryIsTakenAgain) {
  OpenSslCrypto crypto;
  const std::string key(32, '\x11');
  const DatagramSeal sender(crypto, key);
  DatagramSeal receiver(crypto, key, 2);
  const std::string first = sender.seal(SCAN);
  const std::string second = sender.seal(SCAN);
  const std::string third = sender.seal(SCAN);
  for (const std::string* datagram : {&first, &second, &third}) {
    EXPECT_EQ(receiver.open(*datagram).verdict, DatagramVerdict::Taken);
  }
  EXPECT_EQ(receiver.open(third).verdict, DatagramVerdict::Replayed);
  EXPECT_EQ(receiver.open(first).verdict, DatagramVerdict::Taken);
}

TEST_F(SealedDatagramTest, AnUnkeyedMachineReadsASealedDatagramAsNeitherScanNorDisconnect) {
  for (const std::string_view text : {SCAN, DISCONNECT}) {
    const std::string sealed = sender.seal(text);
    const std::string_view beforeZero = std::string_view(sealed).substr(0, sealed.find('\0'));
    EXPECT_FALSE(beforeZero.starts_with(SCAN_WORD));
    EXPECT_NE(beforeZero, DISCONNECT);
  }
}

TEST(DatagramSealPlatform, NothingIsSealedWhenThePlatformFails) {
  for (const test::BrokenPrimitive broken : {test::BrokenPrimitive::Random, test::BrokenPrimitive::Hmac}) {
    test::BrokenCrypto crypto(broken);
    const DatagramSeal seal(crypto, std::string(32, '\x22'));
    EXPECT_EQ(seal.seal(SCAN), "") << static_cast<int>(broken);
  }
}

TEST(DatagramSealPlatform, NothingIsTakenWhenThePlatformCannotCheckTags) {
  OpenSslCrypto working;
  test::BrokenCrypto noHmac(test::BrokenPrimitive::Hmac);
  const std::string key(32, '\x33');
  const std::string sealed = DatagramSeal(working, key).seal(SCAN);
  EXPECT_EQ(DatagramSeal(noHmac, key).open(sealed).verdict, DatagramVerdict::WrongTag);
}

}  // namespace
}  // namespace zorvi
