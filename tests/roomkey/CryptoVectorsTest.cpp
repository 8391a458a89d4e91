// Published test vectors for every primitive of the room key, run unchanged against whichever
// adapter the binary links (CryptoUnderTest.h): OpenSSL natively, Windows CNG under Wine. The
// bytes are copied exactly from the documents named above each table.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "roomkey/Hkdf.h"
#include "tests/roomkey/CryptoUnderTest.h"

namespace zorvi {
namespace {

// Gives the value, 0 to 15, of one lower-case hex digit, so 'c' gives 12; an upper-case digit
// throws rather than being read.
int nibble(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  throw std::invalid_argument("not a lower-case hex digit");
}

// Reads digits in pairs, high digit first, so "0b" gives 0 * 16 + 11 = 11. An odd count throws
// before any byte is made. An empty string gives no bytes, which is how the tables' empty salt,
// info, associated data and plaintext become empty inputs.
std::string fromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) {
    throw std::invalid_argument("odd number of hex digits");
  }
  std::string bytes;
  for (std::size_t index = 0; index < hex.size(); index += 2) {
    bytes.push_back(static_cast<char>(nibble(hex[index]) * 16 + nibble(hex[index + 1])));
  }
  return bytes;
}

// Writes each byte as two lower-case digits, the form the tables use, so results compare as text.
// The cast to unsigned char keeps a byte of 0x80 or more from indexing DIGITS with a negative
// value; 0xd0 gives 'd' from 0xd0 >> 4 = 13 and '0' from the low four bits.
std::string toHex(std::string_view bytes) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  for (const char byte : bytes) {
    const auto value = static_cast<unsigned char>(byte);
    hex.push_back(DIGITS[value >> 4]);
    hex.push_back(DIGITS[value & 0x0f]);
  }
  return hex;
}

// RFC 4231, section 4 (HMAC-SHA-256 rows). Test case 5 publishes only the first 128 bits of the
// output, so only as many bytes as a row gives are compared.
struct HmacVector {
  const char* name;
  // Raw bytes, not hex, because most keys are one repeated byte built with std::string(count,
  // byte).
  std::string key;
  std::string data;
  // Lower-case hex, compared only up to its own length, so a shorter row checks only a prefix of
  // the MAC.
  const char* mac;
};
// A function-local static rather than a constexpr array, because the std::string members and test
// case 4's fromHex call need run time. It is built once, on the first call.
const std::vector<HmacVector>& rfc4231() {
  static const std::vector<HmacVector> vectors = {
      {"test case 1", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"test case 2", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"test case 3", std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"test case 4", fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {"test case 5", std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {"test case 6", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"test case 7", std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
       "be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  return vectors;
}

// RFC 5869, appendix A.1 to A.3 (the SHA-256 cases).
struct HkdfVector {
  const char* name;
  const char* inputKey;
  const char* salt;
  const char* info;
  // In bytes; the whole hex output string is compared, so it must hold exactly this many bytes.
  std::size_t length;
  const char* output;
};
// Only pointers and numbers, so the table can be constexpr; the hex is decoded when each test
// runs.
constexpr HkdfVector RFC5869[] = {
    {"A.1 basic", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "000102030405060708090a0b0c",
     "f0f1f2f3f4f5f6f7f8f9", 42,
     "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865"},
    {"A.2 longer inputs and outputs",
     "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f"
     "303132333435363738393a3b3c3d3e3f404142434445464748494a4b4c4d4e4f",
     "606162636465666768696a6b6c6d6e6f707172737475767778797a7b7c7d7e7f808182838485868788898a8b8c8d8e8f"
     "909192939495969798999a9b9c9d9e9fa0a1a2a3a4a5a6a7a8a9aaabacadaeaf",
     "b0b1b2b3b4b5b6b7b8b9babbbcbdbebfc0c1c2c3c4c5c6c7c8c9cacbcccdcecfd0d1d2d3d4d5d6d7d8d9dadbdcdddedf"
     "e0e1e2e3e4e5e6e7e8e9eaebecedeeeff0f1f2f3f4f5f6f7f8f9fafbfcfdfeff",
     82,
     "b11e398dc80327a1c8e7f78c596a49344f012eda2d4efad8a050cc4c19afa97c59045a99cac7827271cb41c65e590e09"
     "da3275600c2f09b8367793a9aca3db71cc30c58179ec3e87c14c01d5c1f3434f1d87"},
    {"A.3 zero-length salt and info", "0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "", "", 42,
     "8da4e775a563c18f715f802a063c5a31b8a11f5c5ee1879ec3454e5f3c738d2d9d201395faa4b61a96c8"},
};

// RFC 7914, section 11 (PBKDF2-HMAC-SHA-256).
struct Pbkdf2Vector {
  // The passphrase and salt are passed as plain text, not hex.
  const char* passphrase;
  const char* salt;
  std::uint32_t iterations;
  std::size_t length;
  const char* output;
};
// The second row runs 80000 iterations; the threaded test takes the first, one-iteration row so
// that its rounds stay short.
constexpr Pbkdf2Vector RFC7914[] = {
    {"passwd", "salt", 1, 64,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {"Password", "NaCl", 80000, 64,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
};

// McGrew and Viega, "The Galois/Counter Mode of Operation (GCM)", appendix B, test cases 13 to 16:
// the 256-bit keys with 96-bit IVs (empty text, one zero block, no associated data, both).
struct GcmVector {
  const char* name;
  const char* key;
  const char* nonce;
  const char* associated;
  const char* plaintext;
  // Always as long as the plaintext; the tests append the tag to it, because that is the layout
  // seal returns and open takes.
  const char* ciphertext;
  const char* tag;
};
constexpr GcmVector GCM_SPEC[] = {
    {"test case 13", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"test case 14", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "", "00000000000000000000000000000000", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"test case 15", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
    {"test case 16", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308", "cafebabefacedbaddecaf888",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

// What a receiver is handed, and the ways an attacker or a broken sender can change it. A change
// that makes no sense for a vector (flipping a ciphertext bit of an empty text) does not apply.
struct Received {
  std::string nonce;
  std::string associated;
  // The ciphertext followed by the tag.
  std::string sealed;
};
struct Tampering {
  const char* name;
  // Changes the copy in place and returns false when the change does not apply to this vector, in
  // which case the test skips it with no trace.
  bool (*apply)(Received&);
};
constexpr Tampering TAMPERINGS[] = {
    {"a flipped ciphertext bit",
     [](Received& r) {
       // In test cases 13 and 15 the sealed bytes are nothing but the tag, so byte 0 would be a
       // tag byte and this would repeat the tag flip.
       if (r.sealed.size() == GCM_TAG_BYTES) {
         return false;
       }
       r.sealed[0] = static_cast<char>(r.sealed[0] ^ 0x01);
       return true;
     }},
    {"a flipped tag bit",
     [](Received& r) {
       // The last byte always belongs to the tag, because the tag ends the sealed bytes.
       r.sealed.back() = static_cast<char>(r.sealed.back() ^ 0x80);
       return true;
     }},
    {"a flipped associated-data bit",
     [](Received& r) {
       // Only test case 16 has associated data, so only that case runs this change.
       if (r.associated.empty()) {
         return false;
       }
       r.associated[0] = static_cast<char>(r.associated[0] ^ 0x01);
       return true;
     }},
    {"associated data that was not sealed",
     [](Received& r) {
       // Appending a zero byte changes the length of the associated data, so this applies even
       // where it was empty.
       r.associated.push_back('\0');
       return true;
     }},
    {"a wrong nonce",
     [](Received& r) {
       // Keeps the nonce's length, so only its value differs.
       r.nonce.back() = static_cast<char>(r.nonce.back() ^ 0x01);
       return true;
     }},
    {"a nonce of the wrong length",
     [](Received& r) {
       r.nonce.push_back('\0');
       return true;
     }},
    {"the last byte cut off",
     [](Received& r) {
       // Drops the last tag byte; for an empty plaintext, what remains is shorter than a tag.
       r.sealed.pop_back();
       return true;
     }},
    {"a text shorter than a tag",
     [](Received& r) {
       // Keeps the last GCM_TAG_BYTES - 1 bytes. The sealed bytes always hold at least a whole tag
       // here, so the subtraction cannot wrap.
       r.sealed = r.sealed.substr(r.sealed.size() - (GCM_TAG_BYTES - 1));
       return true;
     }},
    {"nothing at all",
     [](Received& r) {
       r.sealed.clear();
       return true;
     }},
};

// Each test gets a new adapter from cryptoUnderTest. SetUp stops the test if it is null, so no
// test body dereferences a null adapter.
class CryptoVectorsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(crypto, nullptr); }

  // Initialised before SetUp runs, so SetUp checks the adapter this test uses.
  std::unique_ptr<Crypto> crypto = cryptoUnderTest();
};

TEST_F(CryptoVectorsTest, hmacSha256MatchesRfc4231) {
  for (const HmacVector& vector : rfc4231()) {
    SCOPED_TRACE(vector.name);
    const std::string mac = crypto->hmacSha256(vector.key, vector.data);
    // The adapter must return a full-length MAC even where the row publishes only a prefix.
    ASSERT_EQ(mac.size(), SHA256_BYTES);
    const std::string expected = vector.mac;
    // For test case 5 this compares 32 digits; the other rows compare all 64.
    EXPECT_EQ(toHex(mac).substr(0, expected.size()), expected);
  }
}

TEST_F(CryptoVectorsTest, hkdfSha256OverTheAdapterMatchesRfc5869) {
  for (const HkdfVector& vector : RFC5869) {
    SCOPED_TRACE(vector.name);
    // hkdfSha256 is built on the adapter passed in, so this checks that composition; A.3 covers an
    // empty salt and empty info.
    EXPECT_EQ(toHex(hkdfSha256(*crypto, fromHex(vector.inputKey), fromHex(vector.salt), fromHex(vector.info),
                               vector.length)),
              vector.output);
  }
}

TEST_F(CryptoVectorsTest, pbkdf2HmacSha256MatchesRfc7914) {
  for (const Pbkdf2Vector& vector : RFC7914) {
    // The passphrase names the row, because the row has no name.
    SCOPED_TRACE(vector.passphrase);
    EXPECT_EQ(toHex(crypto->pbkdf2HmacSha256(vector.passphrase, vector.salt, vector.iterations, vector.length)),
              vector.output);
  }
}

// One key object seals twice and then opens: a call must leave nothing behind for the next.
TEST_F(CryptoVectorsTest, aes256GcmSealsAndOpensTheGcmTestCases) {
  for (const GcmVector& vector : GCM_SPEC) {
    SCOPED_TRACE(vector.name);
    const std::unique_ptr<AeadKey> key = crypto->aes256Gcm(fromHex(vector.key));
    ASSERT_NE(key, nullptr);
    const std::string nonce = fromHex(vector.nonce);
    const std::string associated = fromHex(vector.associated);
    const std::string plaintext = fromHex(vector.plaintext);
    const std::string expected = std::string(vector.ciphertext) + vector.tag;

    // The second seal, with the same key, nonce and inputs, must give the same bytes as the first.
    EXPECT_EQ(toHex(key->seal(nonce, associated, plaintext)), expected);
    EXPECT_EQ(toHex(key->seal(nonce, associated, plaintext)), expected);
    // Opens the published bytes rather than seal's output, so a failure of open shows on its own
    // even where seal failed.
    const std::optional<std::string> opened = key->open(nonce, associated, fromHex(expected));
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(toHex(*opened), vector.plaintext);
  }
}

TEST_F(CryptoVectorsTest, aes256GcmOpensNothingThatWasChanged) {
  for (const GcmVector& vector : GCM_SPEC) {
    const std::unique_ptr<AeadKey> key = crypto->aes256Gcm(fromHex(vector.key));
    ASSERT_NE(key, nullptr);
    for (const Tampering& tampering : TAMPERINGS) {
      // Built afresh for each change, so one tampering never carries into the next.
      Received received{fromHex(vector.nonce), fromHex(vector.associated),
                        fromHex(std::string(vector.ciphertext) + vector.tag)};
      if (!tampering.apply(received)) {
        continue;
      }
      // Set after the skip, so skipped pairs add no trace.
      SCOPED_TRACE(std::string(vector.name) + ", " + tampering.name);
      EXPECT_EQ(key->open(received.nonce, received.associated, received.sealed), std::nullopt);
    }
  }
}

TEST_F(CryptoVectorsTest, aes256GcmRefusesKeysAndNoncesOfTheWrongLength) {
  // Lengths on both sides of 32. The 16-byte key of AES-128 must be refused as well.
  for (const std::size_t length : {0u, 16u, 31u, 33u}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(crypto->aes256Gcm(std::string(length, '\x01')), nullptr);
  }
  const std::unique_ptr<AeadKey> key = crypto->aes256Gcm(std::string(AES256_KEY_BYTES, '\x01'));
  ASSERT_NE(key, nullptr);
  // Nonce lengths on both sides of the one length the adapter accepts. Seal must return an empty
  // string for each of them, including a 16-byte nonce.
  for (const std::size_t length : {0u, 8u, 11u, 13u, 16u}) {
    SCOPED_TRACE(length);
    EXPECT_EQ(key->seal(std::string(length, '\0'), "", "frame"), "");
  }
}

TEST_F(CryptoVectorsTest, randomBytesDrawsDifferEveryTime) {
  const std::string first = crypto->randomBytes(32);
  const std::string second = crypto->randomBytes(32);
  EXPECT_EQ(first.size(), 32u);
  EXPECT_EQ(second.size(), 32u);
  // Two 32-byte draws that match would fail here, as a generator returning fixed bytes would.
  EXPECT_NE(first, second);
}

// The adapter's providers are shared by every thread (Crypto.h); each thread here also has its own
// AES key, as each connection has.
TEST_F(CryptoVectorsTest, vectorsHoldWhileSeveralThreadsUseOneAdapter) {
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 50;
  // Taken before any thread starts, so rfc4231's static is built on the main thread. Row 1
  // publishes its full MAC, so the whole hex string is compared below.
  const HmacVector& hmac = rfc4231()[1];
  const Pbkdf2Vector& pbkdf2 = RFC7914[0];
  const GcmVector& gcm = GCM_SPEC[3];
  // One counter per thread. Each thread writes only its own element and the counters are read only
  // after join, so no lock is needed.
  std::vector<int> failures(THREADS, 0);
  std::vector<std::thread> threads;
  for (int thread = 0; thread < THREADS; ++thread) {
    // Captures everything by reference except the thread index, which each lambda copies.
    threads.emplace_back([&, thread] {
      const std::unique_ptr<AeadKey> key = crypto->aes256Gcm(fromHex(gcm.key));
      const std::string sealed = std::string(gcm.ciphertext) + gcm.tag;
      for (int round = 0; round < ROUNDS; ++round) {
        // The && chain stops at a null key, so that round counts as a failure without
        // dereferencing it.
        const bool right =
            key != nullptr && toHex(crypto->hmacSha256(hmac.key, hmac.data)) == hmac.mac &&
            toHex(crypto->pbkdf2HmacSha256(pbkdf2.passphrase, pbkdf2.salt, pbkdf2.iterations, pbkdf2.length)) ==
                pbkdf2.output &&
            toHex(key->seal(fromHex(gcm.nonce), fromHex(gcm.associated), fromHex(gcm.plaintext))) == sealed &&
            key->open(fromHex(gcm.nonce), fromHex(gcm.associated), fromHex(sealed)) == fromHex(gcm.plaintext);
        failures[static_cast<std::size_t>(thread)] += right ? 0 : 1;
      }
    });
  }
  for (std::thread& thread : threads) {
    // Every thread must finish before failures is read.
    thread.join();
  }
  for (int thread = 0; thread < THREADS; ++thread) {
    EXPECT_EQ(failures[static_cast<std::size_t>(thread)], 0) << "thread " << thread;
  }
}

}  // namespace
}  // namespace zorvi
