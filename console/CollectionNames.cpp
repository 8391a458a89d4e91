/*
 * Names what a collection writes: a folder name from a local clock reading, shifted to count from
 * midnight and split into a calendar date and a time of day, and a PNG name from a machine's
 * address and user. Bytes that Windows refuses in file names become "_", while two-byte GBK
 * characters pass whole.
 */
#include "console/CollectionNames.h"

#include <chrono>
#include <cstdio>

namespace zorvi {

namespace {

constexpr std::int64_t SECONDS_PER_DAY = 86400;
// The local clock counts from 08:00:00, not midnight.
constexpr std::int64_t CLOCK_START_SECONDS = 8 * 3600;

bool forbiddenInFileName(unsigned char byte) {
  return byte < 0x20 || byte == '\\' || byte == '/' || byte == ':' || byte == '*' || byte == '?' || byte == '"' ||
         byte == '<' || byte == '>' || byte == '|';
}

}  // namespace

std::string collectionFolderName(std::int64_t localSeconds) {
  // A reading of 0 gives 28800 seconds since midnight: day 0, 1970-01-01, at second 28800 of the
  // day, so "19700101-080000".
  const std::int64_t sinceMidnight = localSeconds + CLOCK_START_SECONDS;
  const std::int64_t days = sinceMidnight / SECONDS_PER_DAY;
  const std::int64_t secondOfDay = sinceMidnight % SECONDS_PER_DAY;
  const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days}}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(secondOfDay / 3600), static_cast<int>(secondOfDay / 60 % 60),
                static_cast<int>(secondOfDay % 60));
  return text;
}

std::string collectedFileName(std::string_view address, std::string_view user) {
  std::string name;
  const auto append = [&name](std::string_view text) {
    for (std::size_t index = 0; index < text.size(); ++index) {
      const auto byte = static_cast<unsigned char>(text[index]);
      // A lead byte at 0x81 or above is copied together with the byte after it, so a second byte
      // such as 0x5C is never turned into "_". A lead byte that ends the text is kept as it is,
      // since no byte above 0x7F is forbidden.
      if (byte >= 0x81 && index + 1 < text.size()) {
        name += text.substr(index, 2);  // a two-byte GBK character, whatever its second byte
        ++index;
      } else {
        name += forbiddenInFileName(byte) ? '_' : static_cast<char>(byte);
      }
    }
  };
  append(address);
  // With an empty user the name is only the address and ".png", with no space before it.
  if (!user.empty()) {
    name += ' ';
    append(user);
  }
  return name + ".png";
}

}  // namespace zorvi
