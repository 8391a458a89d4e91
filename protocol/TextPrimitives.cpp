#include "protocol/TextPrimitives.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace zorvi {
namespace {

constexpr bool isDigit(char byte) { return byte >= '0' && byte <= '9'; }

std::size_t digitCountFrom(std::string_view text, std::size_t start) {
  std::size_t end = start;
  while (end < text.size() && isDigit(text[end])) {
    ++end;
  }
  return end - start;
}

// Length of the unsigned number at the start of `text`: digits, an optional point and fraction
// with at least one digit in all, then an exponent only where its letter, an optional sign and a
// digit follow (else the number ends before the letter). 0 when the text does not start with one.
std::size_t unsignedNumberLength(std::string_view text) {
  const std::size_t wholeDigits = digitCountFrom(text, 0);
  std::size_t length = wholeDigits;
  if (length < text.size() && text[length] == '.') {
    const std::size_t fractionDigits = digitCountFrom(text, length + 1);
    length += 1 + fractionDigits;
    if (wholeDigits + fractionDigits == 0) {
      return 0;
    }
  } else if (wholeDigits == 0) {
    return 0;
  }
  if (length < text.size() && (text[length] == 'e' || text[length] == 'E')) {
    std::size_t exponentStart = length + 1;
    if (exponentStart < text.size() && (text[exponentStart] == '+' || text[exponentStart] == '-')) {
      ++exponentStart;
    }
    const std::size_t exponentDigits = digitCountFrom(text, exponentStart);
    if (exponentDigits > 0) {
      length = exponentStart + exponentDigits;
    }
  }
  return length;
}

// For a well-formed unsigned number too large or too small for a double: true when too large. The
// power of ten of its first significant digit plus its exponent tells; the exponent is capped far
// beyond any text's length, so the sum cannot overflow and keeps its sign.
bool isBeyondLargestDouble(std::string_view number) {
  constexpr long long EXPONENT_CAP = 100'000'000'000'000'000;
  const std::size_t exponentAt = std::min(number.find_first_of("eE"), number.size());
  const std::string_view mantissa = number.substr(0, exponentAt);
  const std::size_t significantAt = std::min(mantissa.find_first_not_of("0."), mantissa.size());
  const std::size_t pointAt = std::min(mantissa.find('.'), mantissa.size());
  // The power of ten of the first significant digit: 2 for "123.4", -3 for "0.001".
  const long long power = significantAt < pointAt ? static_cast<long long>(pointAt - significantAt) - 1
                                                  : -static_cast<long long>(significantAt - pointAt);
  long long exponent = 0;
  std::size_t pos = exponentAt + 1;
  const bool negativeExponent = pos < number.size() && number[pos] == '-';
  if (pos < number.size() && (number[pos] == '+' || number[pos] == '-')) {
    ++pos;
  }
  for (; pos < number.size(); ++pos) {
    exponent = std::min(exponent * 10 + (number[pos] - '0'), EXPONENT_CAP);
  }
  return power + (negativeExponent ? -exponent : exponent) > 0;
}

}  // namespace

std::size_t findText(std::string_view text, std::string_view pattern, std::size_t start) {
  std::size_t pos = start;
  while (pos <= text.size() && text.size() - pos >= pattern.size()) {
    if (text.compare(pos, pattern.size(), pattern) == 0) {
      return pos;
    }
    if (pos == text.size()) {
      break;
    }
    if (isGbkLeadByte(text[pos])) {
      if (pos + 1 >= text.size()) {
        break;
      }
      pos += 2;
    } else {
      pos += 1;
    }
  }
  return TEXT_NOT_FOUND;
}

std::vector<std::string> splitText(std::string_view text, std::string_view separator) {
  std::vector<std::string> pieces;
  if (text.empty()) {
    return pieces;
  }
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  std::size_t pieceStart = 0;
  for (std::size_t at = findText(text, separator, 0); at != TEXT_NOT_FOUND;
       at = findText(text, separator, pieceStart)) {
    pieces.emplace_back(text.substr(pieceStart, at - pieceStart));
    pieceStart = at + separator.size();
  }
  if (pieceStart < text.size()) {
    pieces.emplace_back(text.substr(pieceStart));
  }
  return pieces;
}

std::string textBetween(std::string_view text, std::string_view head, std::string_view tail) {
  const std::size_t headAt = findText(text, head, 0);
  if (headAt == TEXT_NOT_FOUND) {
    return {};
  }
  const std::size_t start = headAt + head.size();
  const std::size_t tailAt = findText(text, tail, start);
  if (tailAt == TEXT_NOT_FOUND) {
    return {};
  }
  return std::string(text.substr(start, tailAt - start));
}

std::string replaceText(std::string_view text, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) {
    return std::string(text);
  }
  std::string result;
  result.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t at = findText(text, pattern, 0); at != TEXT_NOT_FOUND;
       at = findText(text, pattern, copied)) {
    result.append(text.substr(copied, at - copied));
    result.append(replacement);
    copied = at + pattern.size();
  }
  result.append(text.substr(copied));
  return result;
}

std::string_view textBeforeZero(std::string_view bytes) {
  return bytes.substr(0, bytes.find('\0'));
}

double readDecimal(std::string_view text) {
  std::size_t pos = text.find_first_not_of(" \t\n\v\f\r");
  if (pos == std::string_view::npos) {
    return 0.0;
  }
  const bool negative = text[pos] == '-';
  if (text[pos] == '+' || text[pos] == '-') {
    ++pos;
  }
  const std::string_view rest = text.substr(pos);
  const std::string_view number = rest.substr(0, unsignedNumberLength(rest));
  if (number.empty()) {
    return 0.0;
  }
  // from_chars reads exactly this form, whatever the C locale, correctly rounded; out of range it
  // leaves the value alone, and strtod's result is infinity or zero.
  double value = 0.0;
  const std::from_chars_result read =
      std::from_chars(number.data(), number.data() + number.size(), value, std::chars_format::general);
  if (read.ec == std::errc::result_out_of_range) {
    value = isBeyondLargestDouble(number) ? HUGE_VAL : 0.0;
  }
  return negative ? -value : value;
}

std::string formatGeneral(double value, int significantDigits) {
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits);
  if (error != std::errc{}) {
    return {};
  }
  return std::string(buffer, end);
}

}  // namespace zorvi
