/*
 * Checks how deriveRoomKey turns key material into two 32-byte subkeys, one for datagrams and one
 * for connections. A passphrase is stretched by PBKDF2-HMAC-SHA256 under a salt that carries the
 * room's name. A generated key's 32 bytes go straight to HKDF. The tests run on OpenSslCrypto, and
 * failures are checked with BrokenCrypto, which returns empty output from one primitive; any such
 * failure must give no key at all.
 */
#include "roomkey/RoomKey.h"

#include <gtest/gtest.h>

#include "roomkey/Hkdf.h"
#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/TestCrypto.h"

namespace zorvi {
namespace {

// Enough to run PBKDF2's loop for real, few enough to keep the tests fast.
constexpr std::uint32_t FEW_ITERATIONS = 1000;
// Mixes Chinese characters with ASCII, so derivation is checked on multi-byte UTF-8 input.
constexpr std::string_view PASSPHRASE = "实验室三号机房的密钥 2026";

TEST(RoomKey, TheSamePassphraseGivesTheSameKeysOnEveryMachine) {
  OpenSslCrypto first;
  OpenSslCrypto second;
  // Two separate OpenSslCrypto objects give equal keys, so the result depends only on passphrase
  // and iterations, not on state held by one instance.
  const std::optional<RoomKey> one = deriveRoomKey(first, PASSPHRASE, FEW_ITERATIONS);
  const std::optional<RoomKey> other = deriveRoomKey(second, PASSPHRASE, FEW_ITERATIONS);
  ASSERT_TRUE(one && other);
  EXPECT_EQ(one->datagramKey.size(), 32u);
  EXPECT_EQ(one->connectionKey.size(), 32u);
  EXPECT_EQ(one->datagramKey, other->datagramKey);
  EXPECT_EQ(one->connectionKey, other->connectionKey);
}

TEST(RoomKey, AnyChangeOfPassphraseOrIterationsGivesOtherKeys) {
  struct Variant {
    const char* name;
    std::string_view passphrase;
    std::uint32_t iterations;
  };
  // Each variant differs from PASSPHRASE by a single small step, even an invisible trailing space;
  // both subkeys must change every time.
  const Variant variants[] = {
      {"one character more", "实验室三号机房的密钥 20266", FEW_ITERATIONS},
      {"last character changed", "实验室三号机房的密钥 2027", FEW_ITERATIONS},
      {"a trailing space", "实验室三号机房的密钥 2026 ", FEW_ITERATIONS},
      {"one iteration more", PASSPHRASE, FEW_ITERATIONS + 1},
  };
  OpenSslCrypto crypto;
  const std::optional<RoomKey> base = deriveRoomKey(crypto, PASSPHRASE, FEW_ITERATIONS);
  ASSERT_TRUE(base);
  for (const Variant& variant : variants) {
    const std::optional<RoomKey> changed = deriveRoomKey(crypto, variant.passphrase, variant.iterations);
    ASSERT_TRUE(changed) << variant.name;
    EXPECT_NE(changed->datagramKey, base->datagramKey) << variant.name;
    EXPECT_NE(changed->connectionKey, base->connectionKey) << variant.name;
  }
}

TEST(RoomKey, TheSubkeysDifferFromEachOtherAndFromTheRoomKey) {
  OpenSslCrypto crypto;
  const std::optional<RoomKey> key = deriveRoomKey(crypto, PASSPHRASE, FEW_ITERATIONS);
  ASSERT_TRUE(key);
  // What the passphrase stretches to in the unnamed room: PBKDF2 under the bare format salt, 32
  // bytes. Neither subkey may equal it.
  const std::string roomKey = crypto.pbkdf2HmacSha256(PASSPHRASE, roomKeySalt(""), FEW_ITERATIONS, 32);
  ASSERT_EQ(roomKey.size(), 32u);
  EXPECT_NE(key->datagramKey, key->connectionKey);
  EXPECT_NE(key->datagramKey, roomKey);
  EXPECT_NE(key->connectionKey, roomKey);
}

// The stretching a guesser pays for every guess at a passphrase, and the salt without a room name.
TEST(RoomKey, APassphraseIsStretchedBy600000IterationsOfPbkdf2UnderTheFormatsSalt) {
  // A lower bound, so the count can be raised without breaking the test.
  EXPECT_GE(ROOM_KEY_ITERATIONS, 600000u);
  EXPECT_EQ(roomKeySalt(""), "Zorvi Sync room key, format 2");
  // A room name follows the format salt after a newline; the empty name adds nothing, not even the
  // newline.
  EXPECT_EQ(roomKeySalt("三号机房"), "Zorvi Sync room key, format 2\n三号机房");
}

TEST(RoomKey, TheSamePassphraseInTwoRoomsGivesTwoRoomKeys) {
  OpenSslCrypto crypto;
  const auto inRoom = [&crypto](std::string_view room) {
    return deriveRoomKey(crypto, KeyMaterial{KeyMaterial::Form::Passphrase, std::string(PASSPHRASE), std::string(room)},
                         FEW_ITERATIONS);
  };
  const std::optional<RoomKey> unnamed = inRoom("");
  const std::optional<RoomKey> lab3 = inRoom("lab 3");
  const std::optional<RoomKey> lab4 = inRoom("lab 4");
  ASSERT_TRUE(unnamed && lab3 && lab4);
  EXPECT_NE(lab3->connectionKey, lab4->connectionKey);
  EXPECT_NE(lab3->datagramKey, lab4->datagramKey);
  EXPECT_NE(lab3->connectionKey, unnamed->connectionKey);
  // Deriving again for the same room repeats the key, so nothing random enters a passphrase
  // derivation.
  EXPECT_EQ(inRoom("lab 3")->connectionKey, lab3->connectionKey);
  // A one-line file's key is the unnamed room's.
  EXPECT_EQ(deriveRoomKey(crypto, PASSPHRASE, FEW_ITERATIONS)->connectionKey, unnamed->connectionKey);
  // The room's name is salt, not passphrase: moving text between the two lines changes the key.
  const std::optional<RoomKey> moved =
      deriveRoomKey(crypto, KeyMaterial{KeyMaterial::Form::Passphrase, std::string(PASSPHRASE) + "lab 3", ""},
                    FEW_ITERATIONS);
  ASSERT_TRUE(moved);
  EXPECT_NE(moved->connectionKey, lab3->connectionKey);
}

TEST(RoomKey, AGeneratedKeyIsTheRoomKeyWithoutPbkdf2) {
  // Its subkeys come from its 32 bytes through HKDF alone, so a platform without PBKDF2 still
  // derives them, and two generated keys give two rooms.
  test::BrokenCrypto noPbkdf2(test::BrokenPrimitive::Pbkdf2);
  // The working crypto draws the random bytes and computes the expected HKDF output; noPbkdf2 is
  // used only for the derivation under test.
  OpenSslCrypto crypto;
  const std::string bytes = crypto.randomBytes(32);
  const std::string otherBytes = crypto.randomBytes(32);
  ASSERT_EQ(bytes.size(), 32u);
  const std::optional<RoomKey> key = deriveRoomKey(noPbkdf2, KeyMaterial{KeyMaterial::Form::Generated, bytes, {}});
  const std::optional<RoomKey> other =
      deriveRoomKey(noPbkdf2, KeyMaterial{KeyMaterial::Form::Generated, otherBytes, {}});
  ASSERT_TRUE(key && other);
  // Expected subkeys: HKDF-SHA256 over the 32 bytes with an empty salt and one info label per
  // subkey, 32 bytes out.
  EXPECT_EQ(key->datagramKey, hkdfSha256(crypto, bytes, {}, "zorvi datagram key", 32));
  EXPECT_EQ(key->connectionKey, hkdfSha256(crypto, bytes, {}, "zorvi connection key", 32));
  EXPECT_NE(key->connectionKey, other->connectionKey);
  EXPECT_NE(key->datagramKey, other->datagramKey);
  // The same bytes as a passphrase are another key, and need PBKDF2.
  EXPECT_FALSE(deriveRoomKey(noPbkdf2, KeyMaterial{KeyMaterial::Form::Passphrase, bytes, {}}, FEW_ITERATIONS));
  // With PBKDF2 working, reading the same bytes as a passphrase succeeds but gives a different
  // connection key.
  EXPECT_NE(deriveRoomKey(crypto, KeyMaterial{KeyMaterial::Form::Passphrase, bytes, {}}, FEW_ITERATIONS)->connectionKey,
            key->connectionKey);
}

TEST(RoomKey, AGeneratedKeyOfAnotherLengthGivesNoKey) {
  OpenSslCrypto crypto;
  // The lengths fall on both sides of 32 and include the empty secret; the previous test shows
  // that 32 bytes are accepted.
  for (const std::size_t length : {0u, 16u, 31u, 33u, 64u}) {
    EXPECT_FALSE(deriveRoomKey(crypto, KeyMaterial{KeyMaterial::Form::Generated, std::string(length, 'k'), {}}))
        << length;
  }
}

TEST(RoomKey, APlatformFailureGivesNoKeyAtAll) {
  for (const test::BrokenPrimitive broken : {test::BrokenPrimitive::Pbkdf2, test::BrokenPrimitive::Hmac}) {
    test::BrokenCrypto crypto(broken);
    // A passphrase needs both PBKDF2 and HMAC, so losing either gives no key rather than a partial
    // one.
    EXPECT_FALSE(deriveRoomKey(crypto, PASSPHRASE, FEW_ITERATIONS)) << static_cast<int>(broken);
  }
  test::BrokenCrypto noHmac(test::BrokenPrimitive::Hmac);
  // A generated key skips PBKDF2, but its HKDF still needs HMAC, so it fails too.
  EXPECT_FALSE(deriveRoomKey(noHmac, KeyMaterial{KeyMaterial::Form::Generated, std::string(32, 'k'), {}}));
}

}  // namespace
}  // namespace zorvi
