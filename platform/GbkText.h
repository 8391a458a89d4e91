#pragma once
// GBK conversion, the one way for every layer. The program's texts are GBK bytes; the OS speaks
// UTF-8 (Linux file names, GTK, the log file) or UTF-16 (the W API, the workbook, console
// output). One implementation per OS: code page 936 on Windows (platform/win32/WideText.cpp),
// iconv's CP936 on POSIX (platform/posix/GbkText.cpp).

#include <string>
#include <string_view>

namespace zorvi {

// Bytes that are not GBK become U+FFFD, and reading goes on after them.
std::string utf8FromGbk(std::string_view gbk);
// Characters GBK lacks, and bytes that are not UTF-8, become "?".
std::string gbkFromUtf8(std::string_view utf8);
// Bytes that are not GBK become U+FFFD, and reading goes on after them.
std::u16string utf16FromGbk(std::string_view gbk);
// A character GBK lacks, or half a surrogate pair, becomes one "?" per code unit.
std::string gbkFromUtf16(std::u16string_view utf16);

}  // namespace zorvi
