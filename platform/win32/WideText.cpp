#include "platform/win32/WideText.h"

#include <windows.h>

namespace zorvi {

std::wstring wideFromGbk(std::string_view gbk) {
  if (gbk.empty()) {
    return {};
  }
  const int length = MultiByteToWideChar(GBK_CODE_PAGE, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(GBK_CODE_PAGE, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), length);
  return wide;
}

std::string gbkFromWide(std::wstring_view wide) {
  if (wide.empty()) {
    return {};
  }
  const int length = WideCharToMultiByte(GBK_CODE_PAGE, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string gbk(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(GBK_CODE_PAGE, 0, wide.data(), static_cast<int>(wide.size()), gbk.data(), length, nullptr,
                      nullptr);
  return gbk;
}

std::string utf8FromGbk(std::string_view gbk) {
  const std::wstring wide = wideFromGbk(gbk);
  if (wide.empty()) {
    return {};
  }
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
  return utf8;
}

std::u16string utf16FromGbk(std::string_view gbk) {
  const std::wstring wide = wideFromGbk(gbk);  // wchar_t holds UTF-16 units on Windows
  return std::u16string(wide.begin(), wide.end());
}

std::string gbkFromUtf8(std::string_view utf8) {
  if (utf8.empty()) {
    return {};
  }
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return gbkFromWide(wide);
}

std::string gbkFromUtf16(std::u16string_view utf16) { return gbkFromWide(std::wstring(utf16.begin(), utf16.end())); }

}  // namespace zorvi
