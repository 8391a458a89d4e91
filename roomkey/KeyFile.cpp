#include "roomkey/KeyFile.h"

namespace zorvi {
namespace {

constexpr std::string_view TEXT_FILE_EMPTY = "文件是空的";
constexpr std::string_view TEXT_FIRST_LINE_EMPTY = "第一行是空的";
constexpr std::string_view TEXT_KEY_TOO_SHORT_HEAD = "密钥少于 ";
constexpr std::string_view TEXT_KEY_TOO_SHORT_TAIL = " 个字符";

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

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

// No GBK trail byte is a space, a tab or a line end, so cutting at these bytes never splits a character.
std::string_view firstLine(std::string_view content) { return content.substr(0, content.find_first_of("\r\n")); }

std::string_view withoutSurroundingBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

KeyFileReading readKeyFile(std::string_view content) {
  // Notepad may put a UTF-8 byte order mark first: the same passphrase saved with or without one
  // must give the same key.
  if (content.starts_with(UTF8_BYTE_ORDER_MARK)) {
    content.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  }
  if (content.empty()) {
    return {{}, std::string(TEXT_FILE_EMPTY)};
  }
  const std::string_view passphrase = withoutSurroundingBlanks(firstLine(content));
  if (passphrase.empty()) {
    return {{}, std::string(TEXT_FIRST_LINE_EMPTY)};
  }
  if (gbkCharacters(passphrase) < PASSPHRASE_MIN_CHARACTERS) {
    return {{},
            std::string(TEXT_KEY_TOO_SHORT_HEAD) + std::to_string(PASSPHRASE_MIN_CHARACTERS) +
                std::string(TEXT_KEY_TOO_SHORT_TAIL)};
  }
  return {std::string(passphrase), {}};
}

namespace {

template <typename Text>
std::optional<Text> lastOption(const std::vector<Text>& arguments, std::basic_string_view<typename Text::value_type> option) {
  std::optional<Text> path;
  for (const Text& argument : arguments) {
    if (std::basic_string_view<typename Text::value_type>(argument).starts_with(option)) {
      path = argument.substr(option.size());
    }
  }
  return path;
}

}  // namespace

std::optional<std::wstring> keyFileOption(const std::vector<std::wstring>& arguments) {
  return lastOption(arguments, KEY_FILE_OPTION);
}

std::optional<std::string> keyFileOption(const std::vector<std::string>& arguments) {
  return lastOption(arguments, KEY_FILE_OPTION_NARROW);
}

}  // namespace zorvi
