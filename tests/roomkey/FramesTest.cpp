/*
 * Tests the frame layer between a FrameSealer and a FrameOpener that share a key, over the real
 * OpenSSL adapter. As the tests pin it down, each frame on the wire is a 4-byte big-endian length,
 * then the AES-256-GCM ciphertext of a padded text, then a 16-byte tag. The padded text is a
 * 2-byte text length, the text, and zero bytes up to a multiple of 256, with at most 16384 padded
 * bytes per frame. The length field is also the associated data, and frame 0 is sealed under a
 * nonce of zero bytes. The opener takes bytes in any pieces and delivers only whole, authenticated
 * frames in the order they were sealed. Once it fails, it takes nothing more, so most tests build
 * a fresh sealer and opener whose frame counts both start at 0.
 */
#include "roomkey/Frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "roomkey/openssl/OpenSslCrypto.h"

namespace zorvi {
namespace {

const std::string FRAME_KEY(32, '\x42');

// A text in which every position differs from its neighbours, so a misplaced byte shows.
std::string sampleText(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t index = 0; index < size; ++index) {
    text[index] = static_cast<char>('a' + index % 23 + index / 23 % 3);
  }
  return text;
}

// Feeds `bytes` in pieces of the given sizes, cycling through them; stops at the first failure.
FrameOpener::Opened feedInPieces(FrameOpener& opener, std::string_view bytes, const std::vector<std::size_t>& pieceSizes) {
  FrameOpener::Opened all;
  for (std::size_t piece = 0; !bytes.empty(); ++piece) {
    const std::size_t size = std::min(bytes.size(), pieceSizes[piece % pieceSizes.size()]);
    FrameOpener::Opened opened = opener.receive(bytes.substr(0, size));
    if (opened.failed) {
      // Returns the failed result alone, so plaintext from earlier pieces is dropped and the
      // caller sees only the failure.
      return opened;
    }
    all.plaintext += opened.plaintext;
    bytes.remove_prefix(size);
  }
  return all;
}

class FramesTest : public ::testing::Test {
 protected:
  // Declared first so that it is built before the sealer and opener that take it.
  OpenSslCrypto crypto;
  FrameSealer sealer{crypto, FRAME_KEY};
  FrameOpener opener{crypto, FRAME_KEY};
};

TEST_F(FramesTest, TextsOfEverySizeComeThroughReadsOfEverySize) {
  // Around one byte, the length field, one frame, the frame limit and several frames.
  const std::vector<std::vector<std::size_t>> patterns = {
      {1}, {3}, {4}, {5}, {20}, {21}, {16403}, {16404}, {16405}, {65536}, {1000000}, {1, 4, 16, 7, 16404, 2, 999},
  };
  // 16382 bytes fill one frame exactly; 16383 and 16385 spill into a second frame.
  for (const std::size_t size : {1u, 16382u, 16383u, 16385u, 100000u}) {
    const std::string text = sampleText(size);
    for (const std::vector<std::size_t>& pattern : patterns) {
      // A fresh pair for each pattern, because both sides count frames and a reused pair would be
      // out of step.
      FrameSealer freshSealer(crypto, FRAME_KEY);
      FrameOpener freshOpener(crypto, FRAME_KEY);
      const FrameOpener::Opened opened = feedInPieces(freshOpener, freshSealer.seal(text), pattern);
      ASSERT_FALSE(opened.failed) << size << " bytes in pieces of " << pattern.front() << ": " << freshOpener.failure();
      ASSERT_EQ(opened.plaintext, text) << size << " bytes in pieces of " << pattern.front();
    }
  }
}

TEST_F(FramesTest, TheWireCarriesLengthCiphertextAndTagAndNoPlaintext) {
  const std::string text = sampleText(MAX_FRAME_TEXT + 1);
  const std::string sealed = sealer.seal(text);
  // 16383 bytes become a full first frame (16382 bytes of text plus the 2-byte length = 16384) and
  // a second frame of 1 byte padded to 256.
  ASSERT_EQ(sealed.size(), (4 + MAX_FRAME_PLAINTEXT + 16) + (4 + 256 + 16));
  // 0x00004000 = 16384, the padded size of the full frame.
  EXPECT_EQ(sealed.substr(0, 4), std::string("\0\0\x40\0", 4));
  EXPECT_EQ(sealed.substr(4 + MAX_FRAME_PLAINTEXT + 16, 4), std::string("\0\0\x01\0", 4));
  // The first 16 bytes of the text do not appear anywhere on the wire.
  EXPECT_EQ(sealed.find(text.substr(0, 16)), std::string::npos);
  EXPECT_EQ(sealer.seal(""), "");
}

TEST_F(FramesTest, TextsArePaddedToMultiplesOf256BytesWithTheirLengthInside) {
  struct Padding {
    std::size_t textBytes;
    std::size_t wireBytes;
  };
  const Padding cases[] = {
      {1, 276},     {254, 276},  {255, 532},  {314, 532},  {360, 532},  {510, 532},
      {511, 788},   {16382, 16404},  {16383, 16404 + 276},  {3 * 16382 + 300, 3 * 16404 + 532},
  };
  for (const Padding& padding : cases) {
    FrameSealer freshSealer(crypto, FRAME_KEY);
    FrameOpener freshOpener(crypto, FRAME_KEY);
    const std::string text = sampleText(padding.textBytes);
    const std::string sealed = freshSealer.seal(text);
    EXPECT_EQ(sealed.size(), padding.wireBytes) << padding.textBytes << " bytes";
    // sealedSize must predict the same length without sealing anything.
    EXPECT_EQ(sealedSize(padding.textBytes), padding.wireBytes) << padding.textBytes << " bytes";
    EXPECT_EQ(freshOpener.receive(sealed).plaintext, text) << padding.textBytes << " bytes";
  }
}

// A frame sealed under the key by hand: frame 0 with this padded text.
std::string handSealed(Crypto& crypto, const std::string& paddedText) {
  // The length field doubles as the associated data, so any change to it breaks the tag.
  const std::string length{'\0', '\0', static_cast<char>(paddedText.size() >> 8), static_cast<char>(paddedText.size() & 0xFF)};
  return length + crypto.aes256Gcm(FRAME_KEY)->seal(std::string(GCM_NONCE_BYTES, '\0'), length, paddedText);
}

// "\0\x05hello" and zero bytes up to `size`.
std::string paddedHello(std::size_t size) {
  std::string text("\0\x05hello", 7);
  text.resize(size, '\0');
  return text;
}

TEST_F(FramesTest, AFrameWhoseTextLengthOrPaddingIsNotTheSealersFailsLikeAnAlteredOne) {
  // The hand-made frame must match the sealer's byte for byte, so the cases below differ from a
  // genuine frame only in their padded text.
  ASSERT_EQ(handSealed(crypto, paddedHello(256)), sealer.seal("hello")) << "the hand-made frame is not the sealer's";
  std::string nonZeroPadding = paddedHello(256);
  nonZeroPadding.back() = '\x01';
  std::string lengthBeyondText = paddedHello(256);
  // A length of 255 needs 2 + 255 = 257 bytes, one more than the 256 bytes sealed.
  lengthBeyondText[1] = static_cast<char>(255);
  std::string zeroLength = paddedHello(256);
  zeroLength[1] = '\0';
  const std::pair<const char*, std::string> cases[] = {
      {"padding that is not zero", nonZeroPadding},
      {"a text length beyond the padded text", lengthBeyondText},
      {"a text length of 0", zeroLength},
      {"more padding than the text needs", paddedHello(512)},
  };
  for (const auto& [name, paddedText] : cases) {
    FrameOpener fresh(crypto, FRAME_KEY);
    const FrameOpener::Opened opened = fresh.receive(handSealed(crypto, paddedText));
    EXPECT_TRUE(opened.failed) << name;
    EXPECT_EQ(opened.plaintext, "") << name;
    EXPECT_NE(fresh.failure(), "") << name;
    // Once failed, the opener refuses even a genuine frame.
    EXPECT_TRUE(fresh.receive(sealer.seal("later")).failed) << name;
  }
}

TEST_F(FramesTest, FramesOfSeveralSealsOpenInOrder) {
  // One statement each: the frames must be sealed in this order.
  std::string frames = sealer.seal("first ");
  frames += sealer.seal("第二");
  frames += sealer.seal(" third");
  // All three frames arrive in one read and come out joined, with the UTF-8 text passed through as
  // bytes.
  EXPECT_EQ(opener.receive(frames).plaintext, "first 第二 third");
}

TEST_F(FramesTest, AFlippedBitAnywhereFailsAndNothingOfTheAlteredFrameIsDelivered) {
  std::string frames = sealer.seal("key states");
  const std::size_t firstFrameBytes = frames.size();
  frames += sealer.seal("operator text");
  // Whatever a flipped length bit announces, the sender's next frames complete it.
  const std::string following = sealer.seal(sampleText(2 * MAX_FRAME_PLAINTEXT));
  for (std::size_t bit = 0; bit < frames.size() * 8; ++bit) {
    std::string flipped = frames;
    // Flips bit bit % 8 of byte bit / 8, covering every bit of both frames.
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    FrameOpener fresh(crypto, FRAME_KEY);
    FrameOpener::Opened opened = fresh.receive(flipped);
    std::string delivered = opened.plaintext;
    if (!opened.failed) {
      // Only a lengthened second frame waits; the genuine first one may come out before it.
      opened = fresh.receive(following);
      delivered += opened.plaintext;
    }
    EXPECT_TRUE(opened.failed) << "bit " << bit;
    EXPECT_EQ(opened.plaintext, "") << "bit " << bit;
    // A flip in the first frame must deliver nothing. A flip in the second may still let the
    // untouched first frame out, but never any of the second.
    if (bit < firstFrameBytes * 8) {
      EXPECT_EQ(delivered, "") << "bit " << bit;
    } else {
      EXPECT_TRUE(delivered == "" || delivered == "key states") << "bit " << bit << ": " << delivered;
    }
  }
}

TEST_F(FramesTest, ATruncatedFrameStaysPendingUntilItsLastByte) {
  const std::string frame = sealer.seal("鼠标 左键放开");
  for (std::size_t cut = 0; cut < frame.size(); ++cut) {
    FrameOpener fresh(crypto, FRAME_KEY);
    // Cut 0 is an empty read. No prefix may fail or deliver anything, and the rest must then
    // complete the frame.
    const FrameOpener::Opened partial = fresh.receive(frame.substr(0, cut));
    EXPECT_FALSE(partial.failed) << "cut at " << cut;
    EXPECT_EQ(partial.plaintext, "") << "cut at " << cut;
    EXPECT_EQ(fresh.receive(frame.substr(cut)).plaintext, "鼠标 左键放开") << "cut at " << cut;
  }
}

TEST_F(FramesTest, ReplayedAndReorderedFramesFailWithNothingDelivered) {
  const std::string first = sealer.seal("one");
  const std::string second = sealer.seal("two");
  struct Misordered {
    const char* name;
    std::string before;  // opened as it should be
    std::string after;   // must fail, nothing of it delivered
  };
  const Misordered cases[] = {
      {"the first frame replayed", first, first},
      {"a frame replayed after the next", first + second, first},
      {"the second frame first", "", second + first},
      {"a frame skipped", "", second},
      {"the second frame replayed in the same read as a good one", first, second + second},
  };
  for (const Misordered& entry : cases) {
    FrameOpener fresh(crypto, FRAME_KEY);
    const FrameOpener::Opened before = fresh.receive(entry.before);
    EXPECT_FALSE(before.failed) << entry.name;
    const FrameOpener::Opened after = fresh.receive(entry.after);
    EXPECT_TRUE(after.failed) << entry.name;
    EXPECT_EQ(after.plaintext, "") << entry.name;
  }
}

TEST_F(FramesTest, AFrameUnderAnotherKeyFails) {
  FrameSealer otherRoom(crypto, std::string(32, '\x43'));
  // Under another key the tag check fails, and nothing is delivered.
  const FrameOpener::Opened opened = opener.receive(otherRoom.seal("click"));
  EXPECT_TRUE(opened.failed);
  EXPECT_EQ(opened.plaintext, "");
}

// The length is judged from its 4 bytes alone; it must be a multiple of 256 from 256 to 16384.
TEST_F(FramesTest, ALengthThatIsNoPaddedSizeFailsAtOnceWithoutItsBody) {
  const std::string lengths[] = {
      std::string("\0\0\0\0", 4),
      std::string("\0\0\x40\x01", 4),  // MAX_FRAME_PLAINTEXT + 1
      std::string("\0\0\x41\0", 4),    // the next multiple of the padding
      std::string("\0\0\0\x14", 4),    // no multiple of the padding
      std::string("\0\0\x01\x01", 4),
      std::string("\x7F\xFF\xFF\xFF", 4),
      std::string("\xFF\xFF\xFF\xFF", 4),
  };
  for (const std::string& length : lengths) {
    FrameOpener fresh(crypto, FRAME_KEY);
    const FrameOpener::Opened opened = fresh.receive(length);
    EXPECT_TRUE(opened.failed);
    EXPECT_NE(fresh.failure(), "");
    // After a good frame in the same read, the good frame is not delivered either.
    FrameSealer freshSealer(crypto, FRAME_KEY);
    FrameOpener another(crypto, FRAME_KEY);
    // The good frame comes first in the same read, yet it is not delivered either.
    const FrameOpener::Opened mixed = another.receive(freshSealer.seal("good") + length);
    EXPECT_TRUE(mixed.failed);
    EXPECT_EQ(mixed.plaintext, "");
  }
}

TEST_F(FramesTest, NothingIsTakenOnceFailed) {
  // A zero length fails the fixture's opener, which then refuses a genuine frame 0.
  opener.receive(std::string("\0\0\0\0", 4));
  const FrameOpener::Opened later = opener.receive(sealer.seal("late"));
  EXPECT_TRUE(later.failed);
  EXPECT_EQ(later.plaintext, "");
}

TEST_F(FramesTest, AKeyThePlatformRefusesSealsNothingAndOpensNothing) {
  // The adapter's aes256Gcm refuses a 16-byte key, so this sealer writes nothing, and this opener
  // fails even on a genuine frame from the fixture's sealer.
  FrameSealer badSealer(crypto, "sixteen bytes!!!");
  FrameOpener badOpener(crypto, "sixteen bytes!!!");
  EXPECT_EQ(badSealer.seal("text"), "");
  EXPECT_TRUE(badOpener.receive(sealer.seal("text")).failed);
}

}  // namespace
}  // namespace zorvi
