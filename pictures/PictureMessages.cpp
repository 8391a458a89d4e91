#include "pictures/PictureMessages.h"

#include <algorithm>

namespace zorvi {

namespace {

constexpr std::size_t LENGTH_BYTES = 4;
constexpr std::size_t REQUEST_BODY = 4 + 1 + 2 + 2 + 2;
constexpr std::size_t SHORT_ANSWER_BODY = 4 + 1;
constexpr std::size_t PICTURE_HEADER = 4 + 1 + 1 + 2 * 4;

void putU16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void putU32(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

// Reads fixed-size fields from the front of a message body whose size was checked first.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t u8() {
    const auto value = static_cast<std::uint8_t>(bytes_.front());
    bytes_.remove_prefix(1);
    return value;
  }
  std::uint16_t u16() {
    const std::uint16_t low = u8();
    return static_cast<std::uint16_t>(low | u8() << 8);
  }
  std::uint32_t u32() {
    const std::uint32_t low = u16();
    return low | static_cast<std::uint32_t>(u16()) << 16;
  }
  std::string_view rest() const { return bytes_; }

 private:
  std::string_view bytes_;
};

std::string withLength(std::string kindAndBody) {
  std::string message;
  message.reserve(LENGTH_BYTES + kindAndBody.size());
  putU32(message, static_cast<std::uint32_t>(kindAndBody.size()));
  message += kindAndBody;
  return message;
}

bool knownPurpose(std::uint8_t value) { return value >= 1 && value <= 3; }

}  // namespace

std::string encodePictureMessage(const PictureRequest& request) {
  std::string body;
  body.push_back(1);
  putU32(body, request.id);
  body.push_back(static_cast<char>(request.purpose));
  putU16(body, request.maxWidth);
  putU16(body, request.maxHeight);
  putU16(body, request.intervalMs);
  return withLength(std::move(body));
}

std::string encodePictureMessage(const PictureAnswer& answer) {
  std::string body;
  body.reserve(1 + PICTURE_HEADER + answer.encoded.size());
  body.push_back(static_cast<char>(answer.kind));
  putU32(body, answer.id);
  body.push_back(static_cast<char>(answer.purpose));
  if (answer.kind == PictureAnswer::Kind::Picture) {
    body.push_back(static_cast<char>(answer.format));
    putU16(body, answer.width);
    putU16(body, answer.height);
    putU16(body, answer.screenWidth);
    putU16(body, answer.screenHeight);
    body += answer.encoded;
  }
  return withLength(std::move(body));
}

std::optional<PictureMessage> parsePictureMessage(std::string_view kindAndBody) {
  if (kindAndBody.empty()) {
    return std::nullopt;
  }
  const auto kind = static_cast<std::uint8_t>(kindAndBody.front());
  FieldReader fields(kindAndBody.substr(1));
  const std::size_t bodyBytes = kindAndBody.size() - 1;
  switch (kind) {
    case 1: {
      if (bodyBytes != REQUEST_BODY) {
        return std::nullopt;
      }
      PictureRequest request;
      request.id = fields.u32();
      const std::uint8_t purpose = fields.u8();
      request.maxWidth = fields.u16();
      request.maxHeight = fields.u16();
      request.intervalMs = fields.u16();
      if (!knownPurpose(purpose)) {
        return std::nullopt;
      }
      request.purpose = static_cast<PicturePurpose>(purpose);
      return request;
    }
    case 2: {
      if (bodyBytes <= PICTURE_HEADER) {
        return std::nullopt;
      }
      PictureAnswer answer;
      answer.id = fields.u32();
      const std::uint8_t purpose = fields.u8();
      const std::uint8_t format = fields.u8();
      answer.width = fields.u16();
      answer.height = fields.u16();
      answer.screenWidth = fields.u16();
      answer.screenHeight = fields.u16();
      if (!knownPurpose(purpose) || (format != 1 && format != 2) || answer.width == 0 || answer.height == 0) {
        return std::nullopt;
      }
      answer.purpose = static_cast<PicturePurpose>(purpose);
      answer.format = static_cast<PictureFormat>(format);
      answer.encoded.assign(fields.rest());
      return answer;
    }
    case 3:
    case 4: {
      if (bodyBytes != SHORT_ANSWER_BODY) {
        return std::nullopt;
      }
      PictureAnswer answer;
      answer.kind = static_cast<PictureAnswer::Kind>(kind);
      answer.id = fields.u32();
      const std::uint8_t purpose = fields.u8();
      if (!knownPurpose(purpose)) {
        return std::nullopt;
      }
      answer.purpose = static_cast<PicturePurpose>(purpose);
      return answer;
    }
    default:
      return std::nullopt;
  }
}

std::vector<PictureMessage> PictureMessageReader::take(std::string_view bytes) {
  std::vector<PictureMessage> messages;
  while (!bytes.empty() && !refused_) {
    if (!greeted_) {
      const std::size_t wanted = PICTURE_GREETING.size() - pending_.size();
      pending_.append(bytes.substr(0, wanted));
      bytes.remove_prefix(std::min(wanted, bytes.size()));
      if (!PICTURE_GREETING.starts_with(pending_)) {
        refused_ = true;
      } else if (pending_.size() == PICTURE_GREETING.size()) {
        greeted_ = true;
        pending_.clear();
      }
      continue;
    }
    if (skipping_ > 0) {
      const std::size_t passed = std::min(skipping_, bytes.size());
      skipping_ -= passed;
      bytes.remove_prefix(passed);
      continue;
    }
    if (messageBytes_ == 0) {
      const std::size_t wanted = LENGTH_BYTES - pending_.size();
      pending_.append(bytes.substr(0, wanted));
      bytes.remove_prefix(std::min(wanted, bytes.size()));
      if (pending_.size() < LENGTH_BYTES) {
        continue;
      }
      const std::size_t length = FieldReader(pending_).u32();
      pending_.clear();
      if (length == 0) {
        ++malformed_;
      } else if (length > limit_) {
        ++oversized_;
        skipping_ = length;
      } else {
        messageBytes_ = length;
      }
      continue;
    }
    const std::size_t wanted = messageBytes_ - pending_.size();
    pending_.append(bytes.substr(0, wanted));
    bytes.remove_prefix(std::min(wanted, bytes.size()));
    if (pending_.size() < messageBytes_) {
      continue;
    }
    if (std::optional<PictureMessage> message = parsePictureMessage(pending_)) {
      messages.push_back(std::move(*message));
    } else {
      ++malformed_;
    }
    messageBytes_ = 0;
    pending_.clear();
    pending_.shrink_to_fit();
  }
  return messages;
}

}  // namespace zorvi
