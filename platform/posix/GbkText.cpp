#include "platform/GbkText.h"

#include <iconv.h>

#include <cerrno>

#include <stdexcept>

#include "platform/Owned.h"

namespace zorvi {
namespace {

// iconv_open says "nothing made" with (iconv_t)-1.
struct Converter {
  using Value = iconv_t;
  static iconv_t none() { return reinterpret_cast<iconv_t>(-1); }
  static bool isValid(iconv_t handle) { return handle != none(); }
  static void close(iconv_t handle) { iconv_close(handle); }
};
using IconvHandle = Owned<Converter>;

IconvHandle openConverter(const char* to, const char* from) {
  IconvHandle handle(iconv_open(to, from));
  if (!handle) {
    throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
  }
  return handle;
}

// How many bytes of unconvertible input one replacement stands for.
using SkipLength = std::size_t (*)(std::string_view rest);

std::size_t oneByte(std::string_view) { return 1; }

std::size_t oneUtf16Unit(std::string_view rest) { return rest.size() < 2 ? rest.size() : 2; }

// A whole UTF-8 character that GBK lacks is one "?"; a byte that starts none is one too.
std::size_t utf8Character(std::string_view rest) {
  const auto lead = static_cast<unsigned char>(rest[0]);
  const std::size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
  if (lead >= 0xF5 || length > rest.size()) {
    return 1;
  }
  for (std::size_t index = 1; index < length; ++index) {
    if ((static_cast<unsigned char>(rest[index]) & 0xC0) != 0x80) {
      return 1;
    }
  }
  return length;
}

// Converts all of `text`; input iconv cannot take is skipped and `replacement` written for it.
std::string convert(iconv_t converter, std::string_view text, std::string_view replacement, SkipLength skip) {
  iconv(converter, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
  std::string input(text);
  char* in = input.data();
  std::size_t inLeft = input.size();
  std::string result;
  std::string buffer(input.size() * 2 + 8, '\0');  // no conversion here more than doubles a text
  while (inLeft > 0) {
    char* out = buffer.data();
    std::size_t outLeft = buffer.size();
    const std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    result.append(buffer.data(), buffer.size() - outLeft);
    if (converted == static_cast<std::size_t>(-1) && errno != E2BIG) {
      result.append(replacement);
      const std::size_t skipped = skip(std::string_view(in, inLeft));
      in += skipped;
      inLeft -= skipped;
    }
  }
  return result;
}

}  // namespace

std::string utf8FromGbk(std::string_view gbk) {
  // Opening a converter costs far more than converting a line: keep one per thread.
  thread_local const IconvHandle converter = openConverter("UTF-8", "CP936");
  return convert(converter.get(), gbk, "\xEF\xBF\xBD", oneByte);
}

std::string gbkFromUtf8(std::string_view utf8) {
  thread_local const IconvHandle converter = openConverter("CP936", "UTF-8");
  return convert(converter.get(), utf8, "?", utf8Character);
}

std::u16string utf16FromGbk(std::string_view gbk) {
  thread_local const IconvHandle converter = openConverter("UTF-16LE", "CP936");
  const std::string units = convert(converter.get(), gbk, "\xFD\xFF", oneByte);
  std::u16string result(units.size() / 2, u'\0');
  for (std::size_t index = 0; index < result.size(); ++index) {
    result[index] = static_cast<char16_t>(static_cast<unsigned char>(units[2 * index]) |
                                          static_cast<unsigned char>(units[2 * index + 1]) << 8);
  }
  return result;
}

std::string gbkFromUtf16(std::u16string_view utf16) {
  thread_local const IconvHandle converter = openConverter("CP936", "UTF-16LE");
  std::string units;
  units.reserve(utf16.size() * 2);
  for (const char16_t unit : utf16) {
    units.push_back(static_cast<char>(unit & 0xFF));
    units.push_back(static_cast<char>(unit >> 8));
  }
  return convert(converter.get(), units, "?", oneUtf16Unit);
}

}  // namespace zorvi
