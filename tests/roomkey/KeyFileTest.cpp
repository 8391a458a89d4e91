#include "roomkey/KeyFile.h"

#include <gtest/gtest.h>

namespace zorvi {
namespace {

constexpr std::string_view SIXTEEN = "abcdefghijklmnop";
constexpr std::string_view TOO_SHORT = "密钥少于 16 个字符";

struct KeyFileCase {
  const char* name;
  std::string_view content;
  std::string_view passphrase;
  std::string_view problem;
};

TEST(KeyFile, TheFirstLineWithoutBlanksAndLineEndIsThePassphrase) {
  const KeyFileCase cases[] = {
      {"LF line end", "abcdefghijklmnop\n", SIXTEEN, ""},
      {"CRLF line end", "abcdefghijklmnop\r\n", SIXTEEN, ""},
      {"no line end", SIXTEEN, SIXTEEN, ""},
      {"surrounding spaces and tabs", " \t abcdefghijklmnop\t \r\n", SIXTEEN, ""},
      {"inner spaces are kept", "correct horse battery\r\n", "correct horse battery", ""},
      {"second line ignored", "abcdefghijklmnop\r\nsecond line of the file\r\n", SIXTEEN, ""},
      {"a long second line does not help a short first", "short\nabcdefghijklmnopqrstuvwxyz\n", "", TOO_SHORT},
      {"15 ASCII characters", "abcdefghijklmno\r\n", "", TOO_SHORT},
      {"15 ASCII characters once the blanks are gone", "  abcdefghijklmno  \n", "", TOO_SHORT},
      {"8 Chinese characters are 16 bytes but 8 characters", "八个汉字的密钥啊\r\n", "", TOO_SHORT},
      {"15 Chinese characters", "十五个汉字组成的一个不够长密钥\r\n", "", TOO_SHORT},
      {"16 Chinese characters", "十六个汉字组成的一个刚好够的密钥\r\n", "十六个汉字组成的一个刚好够的密钥", ""},
      {"15 Chinese characters and one letter", "十五个汉字组成的一个不够长密钥A", "十五个汉字组成的一个不够长密钥A", ""},
      {"a lead byte without its trail counts alone", "abcdefghijklmno\xB0", "abcdefghijklmno\xB0", ""},
      {"a UTF-8 byte order mark is not part of it", "\xEF\xBB\xBF" "abcdefghijklmnop\r\n", SIXTEEN, ""},
      {"empty file", "", "", "文件是空的"},
      {"a byte order mark alone", "\xEF\xBB\xBF", "", "文件是空的"},
      {"empty first line", "\r\nabcdefghijklmnop\r\n", "", "第一行是空的"},
      {"first line of blanks only", " \t \nabcdefghijklmnop\n", "", "第一行是空的"},
  };
  for (const KeyFileCase& entry : cases) {
    const KeyFileReading reading = readKeyFile(entry.content);
    EXPECT_EQ(reading.passphrase, entry.passphrase) << entry.name;
    EXPECT_EQ(reading.problem, entry.problem) << entry.name;
  }
}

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
