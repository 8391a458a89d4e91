#pragma once
// GBK <-> UTF-8 at the Linux boundary. The program's texts are GBK bytes; Linux speaks UTF-8 (file
// names, /etc/os-release, the user database, GTK, the log), so every text that crosses goes through
// iconv's code page 936 here, in one place.

#include <string>
#include <string_view>

namespace zorvi {

// Bytes that are not GBK become U+FFFD, one per byte, and reading goes on after them.
std::string utf8FromGbk(std::string_view gbk);
// Characters GBK lacks, and bytes that are not UTF-8, become "?".
std::string gbkFromUtf8(std::string_view utf8);

}  // namespace zorvi
