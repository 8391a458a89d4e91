/*
 * Converts between GBK, UTF-8, UTF-16 and wide text, always passing through wide text. Each
 * conversion calls MultiByteToWideChar or WideCharToMultiByte twice: once to measure, and once to
 * fill a string of that size.
 */
#include "platform/win32/WideText.h"

#include <windows.h>

namespace zorvi {
namespace {

std::wstring wideFrom(UINT codePage, std::string_view text) {
  // Empty input returns at once, because these conversion calls treat a zero input length as a
  // failure.
  if (text.empty()) {
    return {};
  }
  // With no output buffer, the call returns the units needed; explicit lengths mean no terminating
  // zero is counted or written.
  const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string narrowFrom(UINT codePage, std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int length =
      WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

std::wstring wideFromGbk(std::string_view gbk) { return wideFrom(GBK_CODE_PAGE, gbk); }

std::string gbkFromWide(std::wstring_view wide) { return narrowFrom(GBK_CODE_PAGE, wide); }

std::string utf8FromGbk(std::string_view gbk) { return narrowFrom(CP_UTF8, wideFromGbk(gbk)); }

std::u16string utf16FromGbk(std::string_view gbk) {
  const std::wstring wide = wideFromGbk(gbk);  // wchar_t holds UTF-16 units on Windows
  return std::u16string(wide.begin(), wide.end());
}

std::string gbkFromUtf8(std::string_view utf8) { return gbkFromWide(wideFrom(CP_UTF8, utf8)); }

// Each char16_t unit is copied into a wchar_t before narrowing to GBK.
std::string gbkFromUtf16(std::u16string_view utf16) { return gbkFromWide(std::wstring(utf16.begin(), utf16.end())); }

}  // namespace zorvi
