#include "roomkey/RoomKey.h"

#include <gtest/gtest.h>

#include "roomkey/openssl/OpenSslCrypto.h"
#include "tests/roomkey/TestCrypto.h"

namespace zorvi {
namespace {

// Enough to run PBKDF2's loop for real, few enough to keep the tests fast.
constexpr std::uint32_t FEW_ITERATIONS = 1000;
constexpr std::string_view PASSPHRASE = "实验室三号机房的密钥 2026";

TEST(RoomKey, TheSamePassphraseGivesTheSameKeysOnEveryMachine) {
  OpenSslCrypto first;
  OpenSslCrypto second;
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
  const std::string roomKey = crypto.pbkdf2HmacSha256(PASSPHRASE, ROOM_KEY_SALT, FEW_ITERATIONS, 32);
  ASSERT_EQ(roomKey.size(), 32u);
  EXPECT_NE(key->datagramKey, key->connectionKey);
  EXPECT_NE(key->datagramKey, roomKey);
  EXPECT_NE(key->connectionKey, roomKey);
}

TEST(RoomKey, APlatformFailureGivesNoKeyAtAll) {
  for (const test::BrokenPrimitive broken : {test::BrokenPrimitive::Pbkdf2, test::BrokenPrimitive::Hmac}) {
    test::BrokenCrypto crypto(broken);
    EXPECT_FALSE(deriveRoomKey(crypto, PASSPHRASE, FEW_ITERATIONS)) << static_cast<int>(broken);
  }
}

}  // namespace
}  // namespace zorvi
