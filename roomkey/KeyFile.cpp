#include "roomkey/KeyFile.h"

#include <utility>

#include "roomkey/GeneratedKey.h"
#include "roomkey/LastOption.h"

namespace zorvi {
namespace {

constexpr std::string_view TEXT_FILE_EMPTY = "文件是空的";
constexpr std::string_view TEXT_FIRST_LINE_EMPTY = "第一行是空的";
constexpr std::string_view TEXT_KEY_TOO_SHORT_HEAD = "密钥少于 ";
constexpr std::string_view TEXT_KEY_TOO_SHORT_TAIL = " 个字符";
constexpr std::string_view TEXT_UTF16 = "文件是 UTF-16 编码（请存为 GBK 或 UTF-8）";
constexpr std::string_view TEXT_NUL_BYTE = "文件含有空字节（NUL）";

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";
constexpr std::string_view UTF16LE_BYTE_ORDER_MARK = "\xFF\xFE";
constexpr std::string_view UTF16BE_BYTE_ORDER_MARK = "\xFE\xFF";

bool isGbkLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
bool isGbkTrail(unsigned char byte) { return byte >= 0x40 && byte <= 0xFE && byte != 0x7F; }

// A GBK lead byte and its trail byte are one character; every other byte is one on its own.
std::size_t gbkCharacters(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t index = 0; index < text.size(); ++characters) {
    const bool pair = isGbkLead(static_cast<unsigned char>(text[index])) && index + 1 < text.size() &&
                      isGbkTrail(static_cast<unsigned char>(text[index + 1]));
    index += pair ? 2 : 1;
  }
  return characters;
}

// The characters of well-formed UTF-8 (no overlong form, no surrogate, nothing above U+10FFFF), or
// nothing when the bytes are not UTF-8.
std::optional<std::size_t> utf8Characters(std::string_view text) {
  std::size_t characters = 0;
  for (std::size_t index = 0; index < text.size(); ++characters) {
    const auto lead = static_cast<unsigned char>(text[index]);
    if (lead < 0x80) {
      ++index;
      continue;
    }
    std::size_t length = 0;
    unsigned value = 0;
    unsigned smallest = 0;
    if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1Fu;
      smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0Fu;
      smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07u;
      smallest = 0x10000;
    } else {
      return std::nullopt;
    }
    if (text.size() - index < length) {
      return std::nullopt;
    }
    for (std::size_t next = 1; next < length; ++next) {
      const auto byte = static_cast<unsigned char>(text[index + next]);
      if ((byte & 0xC0) != 0x80) {
        return std::nullopt;
      }
      value = (value << 6) | (byte & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
      return std::nullopt;
    }
    index += length;
  }
  return characters;
}

// Bytes valid both ways count as the fewer characters: a short passphrase must not pass because
// one reading of its bytes finds more characters in them.
std::size_t passphraseCharacters(std::string_view text) {
  const std::size_t gbk = gbkCharacters(text);
  const std::optional<std::size_t> utf8 = utf8Characters(text);
  return utf8 && *utf8 < gbk ? *utf8 : gbk;
}

// No GBK trail byte is a space, a tab or a line end, so cutting at these bytes never splits a character.
std::string_view firstLine(std::string_view content) { return content.substr(0, content.find_first_of("\r\n")); }

// What follows the first line and its line end (CR LF, LF or CR alone).
std::string_view afterFirstLine(std::string_view content) {
  const std::size_t end = content.find_first_of("\r\n");
  if (end == std::string_view::npos) {
    return {};
  }
  const std::size_t next = content.substr(end).starts_with("\r\n") ? end + 2 : end + 1;
  return content.substr(next);
}

std::string_view withoutSurroundingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

KeyFileReading refused(std::string_view problem) { return {{}, std::string(problem)}; }

}  // namespace

KeyFileReading readKeyFile(std::string_view content) {
  // A passphrase saved as UTF-16 has NUL bytes between its letters: read as bytes it is another
  // passphrase, and its byte count is twice its length.
  if (content.starts_with(UTF16LE_BYTE_ORDER_MARK) || content.starts_with(UTF16BE_BYTE_ORDER_MARK)) {
    return refused(TEXT_UTF16);
  }
  if (content.find('\0') != std::string_view::npos) {
    return refused(TEXT_NUL_BYTE);
  }
  // Notepad may put a UTF-8 byte order mark first: the same passphrase saved with or without one
  // must give the same key.
  if (content.starts_with(UTF8_BYTE_ORDER_MARK)) {
    content.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  }
  if (content.empty()) {
    return refused(TEXT_FILE_EMPTY);
  }
  const std::string_view line = withoutSurroundingBlanks(firstLine(content));
  if (line.empty()) {
    return refused(TEXT_FIRST_LINE_EMPTY);
  }
  if (line.starts_with(GENERATED_KEY_TAG_FAMILY)) {
    GeneratedKeyReading generated = readGeneratedKey(line);
    if (!generated.problem.empty()) {
      return refused(generated.problem);
    }
    return {{KeyMaterial::Form::Generated, std::move(generated.key), {}}, {}};
  }
  if (passphraseCharacters(line) < PASSPHRASE_MIN_CHARACTERS) {
    return {{},
            std::string(TEXT_KEY_TOO_SHORT_HEAD) + std::to_string(PASSPHRASE_MIN_CHARACTERS) +
                std::string(TEXT_KEY_TOO_SHORT_TAIL)};
  }
  const std::string_view roomName = withoutSurroundingBlanks(firstLine(afterFirstLine(content)));
  return {{KeyMaterial::Form::Passphrase, std::string(line), std::string(roomName)}, {}};
}

std::optional<std::wstring> keyFileOption(const std::vector<std::wstring>& arguments) {
  return lastOptionValue(arguments, KEY_FILE_OPTION);
}

std::optional<std::string> keyFileOption(const std::vector<std::string>& arguments) {
  return lastOptionValue(arguments, KEY_FILE_OPTION_NARROW);
}

}  // namespace zorvi
