/*
 * Turns a room key into its one-line text and back. generatedKeyText writes the tag, each byte as
 * two lowercase hex digits with the high nibble first, and CR LF. readGeneratedKey checks the
 * exact tag, then the digit count, then decodes the pairs in either case.
 */
#include "roomkey/GeneratedKey.h"

#include <utility>

namespace zorvi {
namespace {

constexpr std::string_view TEXT_UNKNOWN_VERSION = "生成的密钥版本不认识（本程序读 zorvi-room-key-1:）";
constexpr std::string_view TEXT_WRONG_DIGITS = "生成的密钥应为 64 个十六进制数字";
constexpr std::string_view HEX_DIGITS = "0123456789abcdef";

// Gives the value of one hex digit in either case, and nothing for any other character.
std::optional<unsigned> hexValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return static_cast<unsigned>(digit - '0');
  }
  if (digit >= 'a' && digit <= 'f') {
    return static_cast<unsigned>(digit - 'a' + 10);
  }
  if (digit >= 'A' && digit <= 'F') {
    return static_cast<unsigned>(digit - 'A' + 10);
  }
  return std::nullopt;
}

}  // namespace

std::string generatedKeyText(std::string_view key) {
  std::string text(GENERATED_KEY_TAG);
  for (const char byte : key) {
    const auto value = static_cast<unsigned char>(byte);
    // Byte 0xA5 gives "a5".
    text += HEX_DIGITS[value >> 4];
    text += HEX_DIGITS[value & 0x0F];
  }
  return text + "\r\n";
}

GeneratedKeyReading readGeneratedKey(std::string_view line) {
  if (!line.starts_with(GENERATED_KEY_TAG)) {
    return {{}, std::string(TEXT_UNKNOWN_VERSION)};
  }
  const std::string_view digits = line.substr(GENERATED_KEY_TAG.size());
  // The line must hold only the digits: a trailing blank or line end makes the count wrong.
  if (digits.size() != 2 * GENERATED_KEY_BYTES) {
    return {{}, std::string(TEXT_WRONG_DIGITS)};
  }
  std::string key;
  for (std::size_t index = 0; index < digits.size(); index += 2) {
    const std::optional<unsigned> high = hexValue(digits[index]);
    const std::optional<unsigned> low = hexValue(digits[index + 1]);
    // A character that is not a hex digit gives the same problem as a wrong count, and the partly
    // built key is dropped.
    if (!high || !low) {
      return {{}, std::string(TEXT_WRONG_DIGITS)};
    }
    key += static_cast<char>((*high << 4) | *low);
  }
  return {std::move(key), {}};
}

}  // namespace zorvi
