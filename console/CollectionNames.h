#pragma once
// What collected screenshots are called: one folder per collection in the test data folder, named
// by the local time it started, and one PNG per machine named by its address and user. GBK.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorvi {

// "YYYYMMDD-hhmmss" of a local clock reading (seconds since local 1970-01-01 08:00:00).
std::string collectionFolderName(std::int64_t localSeconds);

// "<address> <user>.png", with every character Windows does not allow in a file name (\ / : * ? "
// < > | and control characters) written as "_". GBK-aware: the second byte of a two-byte character
// is never taken for one of them. An empty user leaves the address alone.
std::string collectedFileName(std::string_view address, std::string_view user);

}  // namespace zorvi
