#pragma once
// GBK conversion on POSIX hosts, through iconv's code page 936, in one place. The program's texts
// are GBK bytes; Linux speaks UTF-8 (file names, /etc/os-release, the user database, GTK, the log),
// and the workbook and console output speak UTF-16, as MultiByteToWideChar(936) gives on Windows.

#include <string>
#include <string_view>

namespace zorvi {

// Bytes that are not GBK become U+FFFD, one per byte, and reading goes on after them.
std::string utf8FromGbk(std::string_view gbk);
// Characters GBK lacks, and bytes that are not UTF-8, become "?".
std::string gbkFromUtf8(std::string_view utf8);
// Bytes that are not GBK become U+FFFD, one per byte, and reading goes on after them.
std::u16string utf16FromGbk(std::string_view gbk);
// A character GBK lacks, or half a surrogate pair, becomes one "?" per code unit, as Windows does.
std::string gbkFromUtf16(std::u16string_view utf16);

}  // namespace zorvi
