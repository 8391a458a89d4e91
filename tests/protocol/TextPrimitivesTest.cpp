#include "protocol/TextPrimitives.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zorvi {
namespace {

// "啊" is B0 A1 in GBK; "丂" is 81 40 and "丄" 81 41, whose trail bytes are ASCII '@' and 'A'.
constexpr std::string_view TWO_AH = "\xB0\xA1\xB0\xA1";

TEST(FindText, MatchesOnlyWhereACharacterBegins) {
  EXPECT_EQ(findText(TWO_AH, "\xA1\xB0"), TEXT_NOT_FOUND);  // bytes 1-2 straddle two characters
  EXPECT_EQ(findText("\x81\x41" "A", "A"), 2u);             // the trail byte 0x41 is not an 'A'
  EXPECT_EQ(findText("\x81\x40@", "@"), 2u);
  EXPECT_EQ(findText(TWO_AH, "\xB0\xA1", 2), 2u);
  // A start inside a character reads its trail byte as a lead byte and steps on from there.
  EXPECT_EQ(findText(TWO_AH, "\xB0\xA1", 1), TEXT_NOT_FOUND);
}

TEST(FindText, PlainSearches) {
  EXPECT_EQ(findText("abcabc", "bc"), 1u);
  EXPECT_EQ(findText("abcabc", "bc", 2), 4u);
  EXPECT_EQ(findText("abc", "abcd"), TEXT_NOT_FOUND);
  EXPECT_EQ(findText("ABC", "b"), TEXT_NOT_FOUND);  // case-sensitive
  EXPECT_EQ(findText("abc", "c", 3), TEXT_NOT_FOUND);
  EXPECT_EQ(findText("", "a"), TEXT_NOT_FOUND);
}

TEST(FindText, LeadByteAtTheEndEndsTheSearch) {
  EXPECT_EQ(findText("ab\xB0", "\xB0"), 2u);  // a match at the lead byte itself is still found
  EXPECT_EQ(findText("a\xB0", "x"), TEXT_NOT_FOUND);
}

struct SplitCase {
  const char* name;
  std::string_view text;
  std::string_view separator;
  std::vector<std::string> pieces;
  friend void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }
};

class SplitText : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitText, GivesThePieces) {
  const SplitCase& c = GetParam();
  EXPECT_EQ(splitText(c.text, c.separator), c.pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitText,
    ::testing::Values(SplitCase{"empty_text", "", ",", {}}, SplitCase{"empty_separator", "a,b", "", {"a,b"}},
                      SplitCase{"no_separator", "abc", ",", {"abc"}},
                      SplitCase{"trailing_separator_gives_no_last_piece", "A--B--", "--", {"A", "B"}},
                      SplitCase{"leading_separator_gives_empty_first", "--A", "--", {"", "A"}},
                      SplitCase{"adjacent_separators_give_empty_piece", "A----B", "--", {"A", "", "B"}},
                      SplitCase{"only_separator", "--", "--", {""}},
                      SplitCase{"separator_inside_character_ignored", "\xB0\xA1\xB0\xA1", "\xA1\xB0",
                                {"\xB0\xA1\xB0\xA1"}},
                      SplitCase{"chinese_separator", "甲：乙：丙", "：", {"甲", "乙", "丙"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TextBetween, FirstHeadThenFirstTailAfterIt) {
  EXPECT_EQ(textBetween("<a>x</a><a>y</a>", "<a>", "</a>"), "x");
  EXPECT_EQ(textBetween("</a><a>x</a>", "<a>", "</a>"), "x");  // a tail before the head does not count
  EXPECT_EQ(textBetween("<a></a>", "<a>", "</a>"), "");
  EXPECT_EQ(textBetween("<a>no tail", "<a>", "</a>"), "");
  EXPECT_EQ(textBetween("no head</a>", "<a>", "</a>"), "");
}

TEST(ReplaceText, ReplacesEveryMatchFromTheLeftWithoutOverlap) {
  EXPECT_EQ(replaceText("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(replaceText("AMD Ryzen 7", "Ryzen ", "R"), "AMD R7");
  EXPECT_EQ(replaceText("T o b e", " ", ""), "Tobe");
  EXPECT_EQ(replaceText("\x81\x41" "A", "A", ""), "\x81\x41");
}

TEST(TextBeforeZero, CutsAtTheFirstZeroByte) {
  using namespace std::string_view_literals;
  EXPECT_EQ(textBeforeZero("ab\0cd"sv), "ab");
  EXPECT_EQ(textBeforeZero("abc"sv), "abc");
  EXPECT_EQ(textBeforeZero("\0abc"sv), "");
}

TEST(ReadDecimal, ReadsLikeStrtodAndGivesZeroForText) {
  EXPECT_DOUBLE_EQ(readDecimal("0.520833"), 0.520833);
  EXPECT_DOUBLE_EQ(readDecimal("  -1.5e2xyz"), -150.0);
  EXPECT_DOUBLE_EQ(readDecimal("+7"), 7.0);
  EXPECT_DOUBLE_EQ(readDecimal("8589934592\r"), 8589934592.0);
  EXPECT_DOUBLE_EQ(readDecimal("abc"), 0.0);
  EXPECT_DOUBLE_EQ(readDecimal(""), 0.0);
  EXPECT_DOUBLE_EQ(readDecimal("-"), 0.0);
  EXPECT_TRUE(std::isinf(readDecimal("1e400")));
}

constexpr double INF = std::numeric_limits<double>::infinity();
const std::string FOUR_HUNDRED_ZEROS(400, '0');

struct DecimalCase {
  const char* name;
  std::string text;
  double value;
  friend void PrintTo(const DecimalCase& c, std::ostream* os) { *os << c.name; }
};

class ReadDecimalRule : public ::testing::TestWithParam<DecimalCase> {};

// Compared bit for bit, so the sign of a zero and an infinity count too.
TEST_P(ReadDecimalRule, ReadsTheLongestNumberAtTheStartAndZeroWithoutOne) {
  const DecimalCase& c = GetParam();
  const double read = readDecimal(c.text);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(c.value))
      << "read " << testing::PrintToString(read) << ", expected " << testing::PrintToString(c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDecimalRule,
    ::testing::Values(
        DecimalCase{"plain_fraction", "0.520833", 0.520833}, DecimalCase{"plain_integer", "42", 42.0},
        DecimalCase{"big_integer", "8589934592", 8589934592.0},
        DecimalCase{"plus_sign", "+7", 7.0}, DecimalCase{"minus_sign", "-0.5", -0.5},
        DecimalCase{"negative_zero", "-0", -0.0},
        DecimalCase{"two_minus_signs", "--0.5", 0.0}, DecimalCase{"plus_then_minus", "+-0.5", 0.0},
        DecimalCase{"minus_then_plus", "-+1", 0.0}, DecimalCase{"space_after_sign", "- 1", 0.0},
        DecimalCase{"leading_white_space", " \t\n\v\f\r-1.5", -1.5},
        DecimalCase{"space_inside_ends_it", " 1 2", 1.0},
        DecimalCase{"fraction_only", ".5", 0.5}, DecimalCase{"signed_fraction_only", "-.5", -0.5},
        DecimalCase{"point_without_fraction", "5.", 5.0}, DecimalCase{"point_then_exponent", "5.e3", 5000.0},
        DecimalCase{"point_alone", ".", 0.0}, DecimalCase{"signed_point_alone", "-.", 0.0},
        DecimalCase{"point_then_exponent_without_digits", ".e5", 0.0},
        DecimalCase{"exponent", "1.5e2", 150.0}, DecimalCase{"capital_signed_exponent", "1E+2", 100.0},
        DecimalCase{"negative_exponent", "25e-1", 2.5},
        DecimalCase{"exponent_letter_alone", "2e", 2.0}, DecimalCase{"exponent_sign_alone", "2e+", 2.0},
        DecimalCase{"exponent_sign_then_letter", "2E-x", 2.0},
        DecimalCase{"exponent_without_mantissa", "e5", 0.0},
        DecimalCase{"hex_float", "0x1p3", 0.0}, DecimalCase{"hex_integer", "0X10", 0.0},
        DecimalCase{"negative_hex", "-0x8", -0.0},
        DecimalCase{"inf", "inf", 0.0}, DecimalCase{"signed_infinity", "-INFINITY", 0.0},
        DecimalCase{"nan", "nan", 0.0}, DecimalCase{"nan_with_payload", "NaN(1)", 0.0},
        DecimalCase{"trailing_letters", "  -1.5e2xyz", -150.0},
        DecimalCase{"trailing_return", "8589934592\r", 8589934592.0},
        DecimalCase{"second_point", "3.25.5", 3.25}, DecimalCase{"second_exponent", "1e2e3", 100.0},
        DecimalCase{"empty", "", 0.0}, DecimalCase{"only_spaces", "   ", 0.0},
        DecimalCase{"letters", "abc", 0.0}, DecimalCase{"sign_alone", "-", 0.0},
        DecimalCase{"plus_alone", "+", 0.0}, DecimalCase{"chinese_text", "\xB0\xA1", 0.0},
        DecimalCase{"huge_exponent", "1e400", INF}, DecimalCase{"negative_huge_exponent", "-1e400", -INF},
        DecimalCase{"just_above_largest", "1.7976931348623159e308", INF},
        DecimalCase{"largest", "1.7976931348623157e308", 1.7976931348623157e308},
        DecimalCase{"exponent_beyond_every_integer", "1e99999999999999999999999", INF},
        DecimalCase{"long_integer_with_negative_exponent", "1" + FOUR_HUNDRED_ZEROS + "e-50", INF},
        DecimalCase{"long_integer", "1" + FOUR_HUNDRED_ZEROS, INF},
        DecimalCase{"long_integer_brought_into_range", "1" + FOUR_HUNDRED_ZEROS + "e-500", 1e-100},
        DecimalCase{"tiny_exponent", "1e-400", 0.0}, DecimalCase{"negative_tiny_exponent", "-1e-400", -0.0},
        DecimalCase{"below_half_the_smallest_denormal", "2e-324", 0.0},
        DecimalCase{"smallest_denormal", "4.9e-324", std::numeric_limits<double>::denorm_min()},
        DecimalCase{"denormal", "1e-310", 1e-310},
        DecimalCase{"exponent_below_every_integer", "1e-99999999999999999999999", 0.0},
        DecimalCase{"long_fraction_with_positive_exponent", "0." + FOUR_HUNDRED_ZEROS + "1e50", 0.0},
        DecimalCase{"long_fraction_brought_into_range", "0." + FOUR_HUNDRED_ZEROS + "1e500", 1e99},
        DecimalCase{"zero_with_huge_exponent", "0e99999", 0.0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(FormatGeneral, WritesLikePrintfG) {
  EXPECT_EQ(formatGeneral(0.5, 6), "0.5");
  EXPECT_EQ(formatGeneral(0.0, 6), "0");
  EXPECT_EQ(formatGeneral(1.0, 6), "1");
  EXPECT_EQ(formatGeneral(1.0 / 3.0, 6), "0.333333");
  EXPECT_EQ(formatGeneral(1234567.0, 6), "1.23457e+06");
  EXPECT_EQ(formatGeneral(8.0, 13), "8");
  EXPECT_EQ(formatGeneral(1.5, 13), "1.5");
}

}  // namespace
}  // namespace zorvi
