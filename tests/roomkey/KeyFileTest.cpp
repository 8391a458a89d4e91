/*
 * Checks how readKeyFile turns a key file's bytes into key material and a problem message, and how
 * keyFileOption picks the file's path out of command-line arguments. Most cases are rows of
 * content and expected result, run through one checker that tags each expectation with the row's
 * name. A passphrase line is trimmed and counted by characters rather than bytes, and a line
 * starting with zorvi-room-key-1: must carry 64 hexadecimal digits, which become a 32-byte key. A
 * round trip through generatedKeyText ties the writer to the reader.
 */
#include "roomkey/KeyFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "roomkey/GeneratedKey.h"

namespace zorvi {
namespace {

using namespace std::string_literals;

// Exactly the 16 characters the reader accepts; the 15-character rows below differ from it by the
// last letter only.
constexpr std::string_view SIXTEEN = "abcdefghijklmnop";
// The problem texts are compared byte for byte with reading.problem, so any change to the reader's
// wording must be repeated here.
constexpr std::string_view TOO_SHORT = "密钥少于 16 个字符";
constexpr std::string_view UTF16 = "文件是 UTF-16 编码（请存为 GBK 或 UTF-8）";
constexpr std::string_view NUL_BYTE = "文件含有空字节（NUL）";
constexpr std::string_view UNKNOWN_VERSION = "生成的密钥版本不认识（本程序读 zorvi-room-key-1:）";
constexpr std::string_view WRONG_DIGITS = "生成的密钥应为 64 个十六进制数字";

// UTF-8 bytes, as an editor saves them without a byte order mark. "十个汉字的机房钥匙啊": 10
// characters in 30 bytes that GBK reads as 15 two-byte characters.
constexpr std::string_view UTF8_TEN_CHINESE =
    "\xE5\x8D\x81\xE4\xB8\xAA\xE6\xB1\x89\xE5\xAD\x97\xE7\x9A\x84\xE6\x9C\xBA\xE6\x88\xBF\xE9\x92\xA5\xE5\x8C\x99"
    "\xE5\x95\x8A";
// "十一个汉字组成的机房钥匙": 12 characters, 18 as GBK.
constexpr std::string_view UTF8_TWELVE_CHINESE =
    "\xE5\x8D\x81\xE4\xB8\x80\xE4\xB8\xAA\xE6\xB1\x89\xE5\xAD\x97\xE7\xBB\x84\xE6\x88\x90\xE7\x9A\x84\xE6\x9C\xBA"
    "\xE6\x88\xBF\xE9\x92\xA5\xE5\x8C\x99";
// "十六个汉字组成的一个刚好够的密钥": 16 characters.
constexpr std::string_view UTF8_SIXTEEN_CHINESE =
    "\xE5\x8D\x81\xE5\x85\xAD\xE4\xB8\xAA\xE6\xB1\x89\xE5\xAD\x97\xE7\xBB\x84\xE6\x88\x90\xE7\x9A\x84\xE4\xB8\x80"
    "\xE4\xB8\xAA\xE5\x88\x9A\xE5\xA5\xBD\xE5\xA4\x9F\xE7\x9A\x84\xE5\xAF\x86\xE9\x92\xA5";

// 64 digits in lower case, which is also what generatedKeyText is expected to write.
constexpr std::string_view GENERATED_DIGITS = "00112233445566778899aabbccddeeff0f1e2d3c4b5a69788796a5b4c3d2e1f0";
// The 32 bytes the digits spell, one byte per pair (for example "00" becomes \x00 and "ff" becomes
// \xFF). The s suffix makes a std::string of the full length, so the leading NUL byte stays inside
// the key instead of ending it.
const std::string GENERATED_KEY_BYTES_OF_DIGITS =
    "\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xAA\xBB\xCC\xDD\xEE\xFF\x0F\x1E\x2D\x3C\x4B\x5A\x69\x78\x87\x96\xA5\xB4"
    "\xC3\xD2\xE1\xF0"s;

// One row: the file's bytes, the passphrase and room name expected, and the problem text, which is
// empty when the reading succeeds.
struct KeyFileCase {
  const char* name;
  std::string content;
  std::string_view passphrase;
  std::string_view roomName;
  std::string_view problem;
};

// Every row expects the Passphrase form, including failing rows, so a refused file is also checked
// to leave the form at Passphrase with an empty secret and room name.
void expectReadings(const std::vector<KeyFileCase>& cases) {
  for (const KeyFileCase& entry : cases) {
    const KeyFileReading reading = readKeyFile(entry.content);
    EXPECT_EQ(reading.material.form, KeyMaterial::Form::Passphrase) << entry.name;
    EXPECT_EQ(reading.material.secret, entry.passphrase) << entry.name;
    EXPECT_EQ(reading.material.roomName, entry.roomName) << entry.name;
    EXPECT_EQ(reading.problem, entry.problem) << entry.name;
  }
}

// Trailing spaces, tabs, CR and LF are removed, but inner spaces are kept. Length is counted in
// characters: eight Chinese characters are 16 bytes yet still too short. A GBK lead byte (\xB0)
// with no trail byte counts as one character, so 15 letters plus it make 16.
TEST(KeyFile, TheFirstLineWithoutBlanksAndLineEndIsThePassphrase) {
  expectReadings({
      {"LF line end", "abcdefghijklmnop\n", SIXTEEN, "", ""},
      {"CRLF line end", "abcdefghijklmnop\r\n", SIXTEEN, "", ""},
      {"no line end", std::string(SIXTEEN), SIXTEEN, "", ""},
      {"surrounding spaces and tabs", " \t abcdefghijklmnop\t \r\n", SIXTEEN, "", ""},
      {"inner spaces are kept", "correct horse battery\r\n", "correct horse battery", "", ""},
      {"a long second line does not help a short first", "short\nabcdefghijklmnopqrstuvwxyz\n", "", "", TOO_SHORT},
      {"15 ASCII characters", "abcdefghijklmno\r\n", "", "", TOO_SHORT},
      {"15 ASCII characters once the blanks are gone", "  abcdefghijklmno  \n", "", "", TOO_SHORT},
      {"8 Chinese characters are 16 bytes but 8 characters", "八个汉字的密钥啊\r\n", "", "", TOO_SHORT},
      {"15 Chinese characters", "十五个汉字组成的一个不够长密钥\r\n", "", "", TOO_SHORT},
      {"16 Chinese characters", "十六个汉字组成的一个刚好够的密钥\r\n", "十六个汉字组成的一个刚好够的密钥", "", ""},
      {"15 Chinese characters and one letter", "十五个汉字组成的一个不够长密钥A", "十五个汉字组成的一个不够长密钥A", "", ""},
      {"a lead byte without its trail counts alone", "abcdefghijklmno\xB0", "abcdefghijklmno\xB0", "", ""},
      {"a UTF-8 byte order mark is not part of it", "\xEF\xBB\xBF" "abcdefghijklmnop\r\n", SIXTEEN, "", ""},
      {"empty file", "", "", "", "文件是空的"},
      {"a byte order mark alone", "\xEF\xBB\xBF", "", "", "文件是空的"},
      {"empty first line", "\r\nabcdefghijklmnop\r\n", "", "", "第一行是空的"},
      {"first line of blanks only", " \t \nabcdefghijklmnop\n", "", "", "第一行是空的"},
  });
}

// The second line, trimmed, names the room. A lone CR also ends a line. A blank or empty second
// line names no room, and a third line is never read in its place.
TEST(KeyFile, ASecondLineNamesTheRoom) {
  expectReadings({
      {"CRLF", "abcdefghijklmnop\r\n三号机房\r\n", SIXTEEN, "三号机房", ""},
      {"LF, blanks around the name", "abcdefghijklmnop\n \tlab 3, bench B \n", SIXTEEN, "lab 3, bench B", ""},
      {"CR alone", "abcdefghijklmnop\rlab 3", SIXTEEN, "lab 3", ""},
      {"only the second line counts", "abcdefghijklmnop\nlab 3\nlab 4\n", SIXTEEN, "lab 3", ""},
      {"a blank second line names none", "abcdefghijklmnop\r\n \t\r\nlab 4\r\n", SIXTEEN, "", ""},
      {"an empty second line names none", "abcdefghijklmnop\n\nlab 4\n", SIXTEEN, "", ""},
  });
}

// A UTF-16 byte order mark gets its own message. Without a mark, the NUL bytes are caught, even
// when they are on the second line. Text that reads as UTF-8 is counted by its UTF-8 characters,
// with or without a mark, so twelve Chinese characters stay too short although GBK would count 18.
TEST(KeyFile, UnicodeSavedOtherwiseIsRefusedOrCountedByItsCharacters) {
  expectReadings({
      {"UTF-16 little-endian with its mark", "\xFF\xFE" "a\0b\0c\0d\0e\0f\0g\0h\0"s, "", "", UTF16},
      {"UTF-16 big-endian with its mark", "\xFE\xFF" "\0a\0b\0c\0d\0e\0f\0g\0h"s, "", "", UTF16},
      {"UTF-16 without a mark: NUL bytes", "a\0b\0c\0d\0e\0f\0g\0h\0"s, "", "", NUL_BYTE},
      {"a NUL on the second line", "abcdefghijklmnop\r\nlab\0"s, "", "", NUL_BYTE},
      {"UTF-8 without a mark: 10 Chinese characters and a letter, 16 read as GBK",
       std::string(UTF8_TEN_CHINESE) + "!", "", "", TOO_SHORT},
      {"UTF-8 without a mark: 12 Chinese characters, 18 read as GBK", std::string(UTF8_TWELVE_CHINESE), "", "",
       TOO_SHORT},
      {"UTF-8 with its mark: 12 Chinese characters", "\xEF\xBB\xBF" + std::string(UTF8_TWELVE_CHINESE) + "\r\n", "",
       "", TOO_SHORT},
      {"UTF-8 without a mark: 16 Chinese characters", std::string(UTF8_SIXTEEN_CHINESE) + "\r\n",
       UTF8_SIXTEEN_CHINESE, "", ""},
      {"UTF-8 without a mark: 10 Chinese characters and 6 letters", std::string(UTF8_TEN_CHINESE) + "abcdef",
       std::string(UTF8_TEN_CHINESE) + "abcdef", "", ""},
  });
}

// The generated form: after the tag, exactly 64 hexadecimal digits in either case, with blanks
// around them allowed and nothing inside them.
TEST(KeyFile, AGeneratedKeyIsItsTagAnd64HexadecimalDigits) {
  const std::string line = "zorvi-room-key-1:" + std::string(GENERATED_DIGITS);
  struct GeneratedCase {
    const char* name;
    std::string content;
    std::string key;
    std::string_view problem;
  };
  const GeneratedCase cases[] = {
      {"CRLF", line + "\r\n", GENERATED_KEY_BYTES_OF_DIGITS, ""},
      {"no line end, blanks around", "  " + line + "\t", GENERATED_KEY_BYTES_OF_DIGITS, ""},
      {"capital digits", "zorvi-room-key-1:00112233445566778899AABBCCDDEEFF0F1E2D3C4B5A69788796A5B4C3D2E1F0\n",
       GENERATED_KEY_BYTES_OF_DIGITS, ""},
      {"with a UTF-8 mark and a second line", "\xEF\xBB\xBF" + line + "\r\nlab 3\r\n", GENERATED_KEY_BYTES_OF_DIGITS,
       ""},
      {"another version", "zorvi-room-key-2:" + std::string(GENERATED_DIGITS) + "\r\n", "", UNKNOWN_VERSION},
      {"no version", "zorvi-room-key-:" + std::string(GENERATED_DIGITS), "", UNKNOWN_VERSION},
      {"63 digits", line.substr(0, line.size() - 1), "", WRONG_DIGITS},
      {"65 digits", line + "0", "", WRONG_DIGITS},
      {"no digits", "zorvi-room-key-1:", "", WRONG_DIGITS},
      {"a digit that is not hexadecimal", line.substr(0, line.size() - 1) + "g", "", WRONG_DIGITS},
      {"a space among the digits", line.substr(0, 40) + " " + line.substr(41), "", WRONG_DIGITS},
  };
  for (const GeneratedCase& entry : cases) {
    const KeyFileReading reading = readKeyFile(entry.content);
    EXPECT_EQ(reading.problem, entry.problem) << entry.name;
    EXPECT_EQ(reading.material.secret, entry.key) << entry.name;
    // A refused generated line leaves the Passphrase form with an empty secret, just like a
    // refused passphrase.
    const KeyMaterial::Form form = entry.problem.empty() ? KeyMaterial::Form::Generated : KeyMaterial::Form::Passphrase;
    EXPECT_EQ(reading.material.form, form) << entry.name;
    // Even the row with a "lab 3" second line expects no room name, so a second line names a room
    // only after a passphrase.
    EXPECT_EQ(reading.material.roomName, "") << entry.name;
  }
}

// The writer emits the tag, the digits in lower case and CRLF, and the reader turns that text back
// into the same 32 bytes.
TEST(KeyFile, TheGeneratedFormReadsBackWhatWasWritten) {
  const std::string key = GENERATED_KEY_BYTES_OF_DIGITS;
  const std::string text = generatedKeyText(key);
  EXPECT_EQ(text, "zorvi-room-key-1:" + std::string(GENERATED_DIGITS) + "\r\n");
  const KeyFileReading reading = readKeyFile(text);
  EXPECT_EQ(reading.problem, "");
  EXPECT_EQ(reading.material.form, KeyMaterial::Form::Generated);
  EXPECT_EQ(reading.material.secret, key);
}

// Only arguments starting with exactly --room-key-file= count. The path is everything after the
// first equals sign, so later equals signs stay in it. The last such argument wins, even an empty
// one, which gives an empty path rather than nullopt. Wide strings carry characters that GBK
// cannot hold.
TEST(KeyFile, TheOptionNamesTheFileAndTheLastOneWins) {
  struct OptionCase {
    const char* name;
    std::vector<std::wstring> arguments;
    std::optional<std::wstring> path;
  };
  const OptionCase cases[] = {
      {"no arguments", {}, std::nullopt},
      {"other arguments only", {L"--verbose", L"room-key-file=x.key", L"-room-key-file=y.key"}, std::nullopt},
      {"present", {L"--room-key-file=D:\\密钥\\lab 3.key"}, L"D:\\密钥\\lab 3.key"},
      {"an equals sign inside the path", {L"--room-key-file=C:\\a=b.key"}, L"C:\\a=b.key"},
      {"characters GBK lacks", {L"--room-key-file=D:\\\u043a\u043b\u044e\u0447.key"}, L"D:\\\u043a\u043b\u044e\u0447.key"},
      {"last wins", {L"--room-key-file=first.key", L"--other", L"--room-key-file=second.key"}, L"second.key"},
      {"given with an empty path", {L"--room-key-file="}, L""},
      {"an empty path given last", {L"--room-key-file=first.key", L"--room-key-file="}, L""},
  };
  for (const OptionCase& entry : cases) {
    EXPECT_EQ(keyFileOption(entry.arguments), entry.path) << entry.name;
  }
}

}  // namespace
}  // namespace zorvi
