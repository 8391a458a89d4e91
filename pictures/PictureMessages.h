#pragma once
// The picture channel's messages. A controlled machine that can show its screen opens a second
// connection to its controller, on PORT_PICTURES, beside the protocol's one; the protocol's port,
// datagrams and bytes are untouched, so a peer that knows only the protocol never sees any of
// this. In a keyed room the connection opens with the room key's handshake and carries these
// bytes inside its frames like every other connection.
//
// Each side first sends PICTURE_GREETING, then messages, all integers little-endian:
//
//   message   := length:u32 kind:u8 body            length counts kind and body
//   Request   (1, controller -> machine)  id:u32 purpose:u8 maxWidth:u16 maxHeight:u16 intervalMs:u16
//   Picture   (2, machine -> controller)  id:u32 purpose:u8 format:u8 width:u16 height:u16
//                                         screenWidth:u16 screenHeight:u16 encoded:bytes
//   Unchanged (3, machine -> controller)  id:u32 purpose:u8
//   NoScreen  (4, machine -> controller)  id:u32 purpose:u8
//
// The controller pulls: each Request is answered by exactly one message with its id, no sooner
// than intervalMs after the machine's previous answer for that purpose, so at most one picture per
// purpose is ever on its way and the machine always sends the screen as it is when it answers.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zorvi {

inline constexpr std::uint16_t PORT_PICTURES = 18258;
inline constexpr std::string_view PICTURE_GREETING = "ZSP1";

enum class PicturePurpose : std::uint8_t {
  Wall = 1,      // a small live JPEG for the grid
  Enlarged = 2,  // a larger live JPEG for the one machine looked at closely
  Collect = 3,   // the full screen, lossless PNG, once
};

enum class PictureFormat : std::uint8_t { Jpeg = 1, Png = 2 };

struct PictureRequest {
  std::uint32_t id = 0;
  PicturePurpose purpose = PicturePurpose::Wall;
  std::uint16_t maxWidth = 0;
  std::uint16_t maxHeight = 0;
  std::uint16_t intervalMs = 0;
  bool operator==(const PictureRequest&) const = default;
};

struct PictureAnswer {
  enum class Kind : std::uint8_t { Picture = 2, Unchanged = 3, NoScreen = 4 };
  Kind kind = Kind::Picture;
  std::uint32_t id = 0;
  PicturePurpose purpose = PicturePurpose::Wall;
  // A Picture's only:
  PictureFormat format = PictureFormat::Jpeg;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t screenWidth = 0;
  std::uint16_t screenHeight = 0;
  std::string encoded;
  bool operator==(const PictureAnswer&) const = default;
};

using PictureMessage = std::variant<PictureRequest, PictureAnswer>;

// The bytes of one message.
std::string encodePictureMessage(const PictureRequest& request);
std::string encodePictureMessage(const PictureAnswer& answer);

// Takes a connection's bytes apart into messages, as they come, in bounded memory: the greeting
// first, then messages of at most `limit` bytes each. A message over the limit is skipped as its
// bytes pass (never held), a message whose body does not parse is dropped; both are counted. A
// connection that does not begin with the greeting is refused: the reader takes nothing more.
class PictureMessageReader {
 public:
  explicit PictureMessageReader(std::size_t limit) : limit_(limit) {}

  // Applies to messages whose length has not been read yet.
  void setLimit(std::size_t limit) { limit_ = limit; }

  // Messages completed by `bytes`, in order. Nothing once refused.
  std::vector<PictureMessage> take(std::string_view bytes);

  bool refused() const { return refused_; }
  // Bytes held for a message not yet complete: never more than the limit (plus a length).
  std::size_t pendingBytes() const { return pending_.size(); }
  std::size_t oversized() const { return oversized_; }
  std::size_t malformed() const { return malformed_; }

 private:
  std::size_t limit_;
  bool greeted_ = false;
  bool refused_ = false;
  std::string pending_;        // the greeting or a length read so far, then the message's bytes
  std::size_t messageBytes_ = 0;  // length of the message being read; 0 while reading a length
  std::size_t skipping_ = 0;   // bytes of an oversized message still to pass
  std::size_t oversized_ = 0;
  std::size_t malformed_ = 0;
};

// One message's kind and body (without the length), or nothing when they do not parse.
std::optional<PictureMessage> parsePictureMessage(std::string_view kindAndBody);

}  // namespace zorvi
