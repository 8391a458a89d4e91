#include "platform/GbkText.h"

#include <gtest/gtest.h>

#include <string>

namespace zorvi {
namespace {

// Narrow literals are GBK in this build; u8 literals stay UTF-8.
std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

TEST(Utf8Text, ChineseAndAsciiCrossBothWaysUnchanged) {
  const std::string gbk = "暂无连接 Debian 12 (bookworm)";
  const std::string asUtf8 = utf8(u8"暂无连接 Debian 12 (bookworm)");
  EXPECT_EQ(utf8FromGbk(gbk), asUtf8);
  EXPECT_EQ(gbkFromUtf8(asUtf8), gbk);
  EXPECT_EQ(utf8FromGbk(""), "");
}

TEST(Utf8Text, UnreadableBytesAreReplacedOneEachAndTheRestIsKept) {
  // 0xFF is no GBK byte; a lead byte at the very end has no second byte.
  EXPECT_EQ(utf8FromGbk("a\xFF" "b\xC4"), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  // An emoji has no GBK form; 0xFF is never UTF-8.
  EXPECT_EQ(gbkFromUtf8(utf8(u8"x😀y") + "\xFF" + "z"), "x?y?z");
}

TEST(Utf8Text, LongTextsConvertWhole) {
  std::string gbk;
  for (int i = 0; i < 5000; ++i) {
    gbk += "键盘";
  }
  EXPECT_EQ(gbkFromUtf8(utf8FromGbk(gbk)), gbk);
  EXPECT_EQ(utf8FromGbk(gbk).size(), 5000u * 6u);
}

}  // namespace
}  // namespace zorvi
