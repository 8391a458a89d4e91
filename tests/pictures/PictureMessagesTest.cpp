// The picture channel's messages: each kind's bytes, and the reader's bounds on what a peer sends
// (split anywhere, oversized, malformed, or not the channel at all).

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "pictures/PictureMessages.h"

namespace zorvi {
namespace {

// A full picture answer whose payload is encodedBytes copies of 0xAB; each of the id's four bytes
// differs, so bytes read in the wrong order would not compare equal.
PictureAnswer aPicture(std::size_t encodedBytes) {
  PictureAnswer picture;
  picture.id = 0x01020304;
  picture.purpose = PicturePurpose::Enlarged;
  picture.format = PictureFormat::Jpeg;
  picture.width = 1280;
  picture.height = 720;
  picture.screenWidth = 1920;
  picture.screenHeight = 1080;
  picture.encoded = std::string(encodedBytes, '\xAB');
  return picture;
}

// A short answer: kind, id and purpose only, the other fields left at their defaults.
PictureAnswer aShortAnswer(PictureAnswer::Kind kind) {
  PictureAnswer answer;
  answer.kind = kind;
  answer.id = 77;
  answer.purpose = PicturePurpose::Wall;
  return answer;
}

// Encodes to 16 bytes: the 4-byte length 12, then kind 1 + id 4 + purpose 1 + size 4 + time 2 =
// 12.
const PictureRequest A_REQUEST{0xCAFE, PicturePurpose::Wall, 320, 180, 400};

// Passes every byte in one take call.
std::vector<PictureMessage> readAll(PictureMessageReader& reader, const std::string& bytes) {
  return reader.take(bytes);
}

TEST(PictureMessages, RequestBytesAreLittleEndianFieldsAfterTheLengthAndKind) {
  EXPECT_EQ(encodePictureMessage(A_REQUEST), std::string("\x0C\x00\x00\x00"  // length 12
                                                         "\x01"              // Request
                                                         "\xFE\xCA\x00\x00"  // id
                                                         "\x01"              // Wall
                                                         "\x40\x01\xB4\x00"  // 320 x 180
                                                         "\x90\x01",         // 400 ms
                                                         16));
  // A short answer is length, kind, id and purpose: 4 + 1 + 4 + 1 = 10 bytes with a length of 6,
  // and the id 77 shows as 0x4D.
  EXPECT_EQ(encodePictureMessage(aShortAnswer(PictureAnswer::Kind::Unchanged)),
            std::string("\x06\x00\x00\x00\x03\x4D\x00\x00\x00\x01", 10));
}

TEST(PictureMessages, EveryKindReadsBackAsWrittenWhateverTheSplit) {
  const std::vector<PictureMessage> sent = {A_REQUEST, aPicture(3000), aShortAnswer(PictureAnswer::Kind::Unchanged),
                                            aShortAnswer(PictureAnswer::Kind::NoScreen)};
  // Only the start of the stream carries the greeting; the messages follow it back to back.
  std::string stream(PICTURE_GREETING);
  for (const PictureMessage& message : sent) {
    stream += std::visit([](const auto& kind) { return encodePictureMessage(kind); }, message);
  }
  // Pieces of 1, 3 and 7 bytes cut every header and field at many points; 4096 and the whole
  // stream cut few or none. Each size gets a fresh reader.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{7}, std::size_t{4096}, stream.size()}) {
    PictureMessageReader reader(1 << 20);
    std::vector<PictureMessage> received;
    for (std::size_t offset = 0; offset < stream.size(); offset += piece) {
      for (PictureMessage& message : reader.take(std::string_view(stream).substr(offset, piece))) {
        received.push_back(std::move(message));
      }
    }
    EXPECT_EQ(received, sent) << "pieces of " << piece;
    EXPECT_EQ(reader.oversized() + reader.malformed(), 0u);
  }
}

TEST(PictureMessages, AnOversizedMessageIsSkippedAndTheNextOneStillArrives) {
  // A limit of 2000 is below the 5000-byte picture but above the short answer behind it.
  PictureMessageReader reader(2000);
  const std::string stream = std::string(PICTURE_GREETING) + encodePictureMessage(aPicture(5000)) +
                             encodePictureMessage(aShortAnswer(PictureAnswer::Kind::Unchanged));
  const std::vector<PictureMessage> received = readAll(reader, stream);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(std::get<PictureAnswer>(received[0]).kind, PictureAnswer::Kind::Unchanged);
  EXPECT_EQ(reader.oversized(), 1u);

  // Raised on the same reader, which is already past the greeting, so the next take needs none.
  reader.setLimit(10000);
  EXPECT_EQ(readAll(reader, encodePictureMessage(aPicture(5000))).size(), 1u) << "a raised limit lets it through";
}

TEST(PictureMessages, MalformedMessagesAreDroppedAndCounted) {
  const std::string malformed[] = {
      std::string("\x00\x00\x00\x00", 4),                          // empty
      std::string("\x01\x00\x00\x00\x09", 5),                      // unknown kind
      std::string("\x05\x00\x00\x00\x01\x01\x00\x00\x00", 9),      // Request cut short
      std::string("\x06\x00\x00\x00\x03\x01\x00\x00\x00\x07", 10),  // unknown purpose
      std::string("\x10\x00\x00\x00\x02\x01\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\xAB", 20),  // 0 x 0
      std::string("\x10\x00\x00\x00\x02\x01\x00\x00\x00\x01\x03\x01\x00\x01\x00\x01\x00\x01\x00\xAB", 20),  // format 3
      std::string("\x0F\x00\x00\x00\x02\x01\x00\x00\x00\x01\x01\x01\x00\x01\x00\x01\x00\x01\x00", 19),  // no picture
  };
  // A fresh reader for each case, with a valid request behind the bad bytes: that request alone
  // must come out, and the bad message is counted once as malformed.
  for (const std::string& bytes : malformed) {
    PictureMessageReader reader(1 << 20);
    const std::string stream = std::string(PICTURE_GREETING) + bytes + encodePictureMessage(A_REQUEST);
    const std::vector<PictureMessage> received = readAll(reader, stream);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(std::get<PictureRequest>(received[0]), A_REQUEST);
    EXPECT_EQ(reader.malformed(), 1u);
  }
}

TEST(PictureMessages, AConnectionThatDoesNotGreetIsRefused) {
  // Three openings that are not the greeting, one of them two bytes long with a zero byte.
  for (const std::string& start : {std::string("GET / HTTP/1.1\r\n"), std::string("ZSPX"), std::string("Z\0", 2)}) {
    PictureMessageReader reader(1 << 20);
    EXPECT_TRUE(reader.take(start + encodePictureMessage(A_REQUEST)).empty());
    EXPECT_TRUE(reader.refused()) << start;
    // Once refused, the reader drops everything after, even a correct greeting and request.
    EXPECT_TRUE(reader.take(std::string(PICTURE_GREETING) + encodePictureMessage(A_REQUEST)).empty())
        << "nothing once refused";
  }
}

}  // namespace
}  // namespace zorvi
