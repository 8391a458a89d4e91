/*
 * Parses the Linux profile sources: os-release assignments, dmidecode module sizes, the MemTotal
 * line of /proc/meminfo, and the line ends of tool output. textLines splits each input into lines
 * without their CR, and every reader walks those lines. Numbers pass through wholeNumber and the
 * unit table with checks that refuse anything past 64 bits instead of wrapping.
 */
#include "profile/linux/LinuxProfileRules.h"

#include <limits>

#include "profile/ProfileRules.h"

namespace zorvi {
namespace {

constexpr std::uint64_t UINT64_LIMIT = std::numeric_limits<std::uint64_t>::max();

// Only space and tab count as blanks; other whitespace stays in keys and values.
bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

std::string_view withoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  return text;
}

std::string_view trimBlanks(std::string_view text) {
  text = withoutLeadingBlanks(text);
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Lines at LF, each without a CR before its LF; no empty piece after a last LF.
std::vector<std::string_view> textLines(std::string_view text) {
  // "a\r\nb\n" gives {"a", "b"}, while "a\n\nb" keeps the empty middle line.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

bool isShellName(std::string_view key) {
  // A letter or underscore first, then letters, digits or underscores: "2X" and "A-B" are refused.
  if (key.empty() || !isNameStart(key.front())) {
    return false;
  }
  for (const char c : key) {
    if (!isNameStart(c) && !isDigit(c)) {
      return false;
    }
  }
  return true;
}

// A value as the shell reads one word of it. Blanks outside quotes stay inside the value (older
// files leave names with spaces unquoted) but not at its end. Nothing when a quote is left open.
std::optional<std::string> osReleaseValue(std::string_view raw) {
  raw = withoutLeadingBlanks(raw);  // trailing ones go below, unless quoted or escaped
  std::string value;
  std::size_t kept = 0;  // the value's length without trailing blanks from outside quotes
  std::size_t at = 0;
  // Unquoted "Foo Bar  ": kept stops at 7 after 'r', so the trailing blanks are cut; quoted
  // blanks, as in "a b ", update kept and survive.
  while (at < raw.size()) {
    const char c = raw[at++];
    // Single quotes take everything up to the next quote literally, backslashes included.
    if (c == '\'') {
      const std::size_t close = raw.find('\'', at);
      if (close == std::string_view::npos) {
        return std::nullopt;
      }
      value.append(raw.substr(at, close - at));
      at = close + 1;
    } else if (c == '"') {
      // Inside double quotes a backslash escapes only $, backquote, double quote and backslash;
      // before any other character it is kept as written.
      bool closed = false;
      while (at < raw.size() && !closed) {
        const char inner = raw[at++];
        if (inner == '"') {
          closed = true;
        } else if (inner == '\\' && at < raw.size() &&
                   std::string_view("$`\"\\").find(raw[at]) != std::string_view::npos) {
          value.push_back(raw[at++]);
        } else {
          value.push_back(inner);
        }
      }
      if (!closed) {
        return std::nullopt;
      }
    } else if (c == '\\') {
      // Outside quotes a backslash takes the next character literally, a blank included, and a
      // backslash at the very end is dropped.
      if (at < raw.size()) {
        value.push_back(raw[at++]);
      }
    } else {
      value.push_back(c);
      if (isBlank(c)) {
        // Skipping the update of kept leaves an unquoted blank out of the value unless more text
        // follows it.
        continue;
      }
    }
    kept = value.size();
  }
  value.resize(kept);
  return value;
}

std::string fieldOrEmpty(const std::map<std::string, std::string>& fields, const std::string& key) {
  const auto found = fields.find(key);
  return found != fields.end() ? found->second : std::string();
}

// A whole decimal number of digits only; nothing when empty, not digits or beyond 64 bits.
std::optional<std::uint64_t> wholeNumber(std::string_view digits) {
  if (digits.empty()) {
    return std::nullopt;
  }
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (!isDigit(c)) {
      return std::nullopt;
    }
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // value*10+digit fits exactly when value <= (max-digit)/10, so 18446744073709551615 is read
    // and 18446744073709551616 refused.
    if (value > (UINT64_LIMIT - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

std::optional<std::uint64_t> unitBytes(std::string_view unit) {
  // Each step multiplies by 1024: "bytes" is 1, "kB" 1024, "MB" 1048576. Names match
  // case-sensitively, so "KB" is refused.
  constexpr std::string_view UNITS[] = {"bytes", "kB", "MB", "GB", "TB", "PB", "EB"};
  std::uint64_t bytes = 1;
  for (const std::string_view known : UNITS) {
    if (unit == known) {
      return bytes;
    }
    bytes *= 1024;
  }
  return std::nullopt;
}

// "<number> <unit>" in bytes; nothing for anything else, zero included.
std::optional<std::uint64_t> dmidecodeSize(std::string_view text) {
  // " 8 GB" after "Size:" trims to "8 GB" and gives 8 × 1073741824 = 8589934592; "No Module
  // Installed" fails at the number.
  text = trimBlanks(text);
  const std::size_t space = text.find(' ');
  if (space == std::string_view::npos) {
    return std::nullopt;
  }
  const auto number = wholeNumber(text.substr(0, space));
  const auto unit = unitBytes(text.substr(space + 1));
  if (!number || !unit || *number == 0 || *number > UINT64_LIMIT / *unit) {
    return std::nullopt;
  }
  return *number * *unit;
}

}  // namespace

std::map<std::string, std::string> osReleaseFields(std::string_view text) {
  std::map<std::string, std::string> fields;
  for (std::string_view line : textLines(text)) {
    line = withoutLeadingBlanks(line);
    const std::size_t equals = line.find('=');
    // A '#' counts only as the first non-blank character; blank lines also fall out here.
    if (line.empty() || line.front() == '#' || equals == std::string_view::npos) {
      continue;
    }
    // "NAME = x" is keyed as "NAME"; blanks after '=' are stripped by osReleaseValue.
    const std::string_view key = trimBlanks(line.substr(0, equals));
    auto value = osReleaseValue(line.substr(equals + 1));
    if (isShellName(key) && value) {
      // Assignment, not insertion, so a later line for the same key replaces the earlier one.
      fields[std::string(key)] = std::move(*value);
    }
  }
  return fields;
}

std::string osReleaseName(std::string_view text) {
  const auto fields = osReleaseFields(text);
  // NAME=Debian and VERSION="12 (bookworm)" without PRETTY_NAME give "Debian 12 (bookworm)"; with
  // no name set, "Linux" plus any VERSION.
  std::string name = fieldOrEmpty(fields, "PRETTY_NAME");
  if (!name.empty()) {
    return name;
  }
  name = fieldOrEmpty(fields, "NAME");
  if (name.empty()) {
    name = OS_RELEASE_DEFAULT_NAME;
  }
  const std::string version = fieldOrEmpty(fields, "VERSION");
  if (!version.empty()) {
    name.append(" ").append(version);
  }
  return name;
}

std::string linuxOsVersion(std::string_view name, std::string_view kernelRelease) {
  std::string text(name);
  if (!kernelRelease.empty()) {
    // The joining space and the space of " (", as the Windows text has with no edition.
    text.append("  (Kernel:").append(kernelRelease).append(")");
  }
  return text;
}

std::vector<std::string> dmidecodeModuleCapacities(std::string_view output) {
  std::vector<std::string> capacities;
  bool inMemoryDevice = false;
  for (const std::string_view line : textLines(output)) {
    if (line.empty()) {
      continue;
    }
    // Every unindented line resets the state, so a "Handle" line ends one device and only the
    // title line sets it again.
    if (!isBlank(line.front())) {
      // A section's title ("Memory Device") or its "Handle ..." line: fields are indented.
      inMemoryDevice = trimBlanks(line) == "Memory Device";
      continue;
    }
    const std::string_view field = trimBlanks(line);
    // starts_with on the trimmed field, so "Volatile Size:" and "Installed Size:" never match.
    if (inMemoryDevice && field.starts_with("Size:")) {
      if (const auto bytes = dmidecodeSize(field.substr(5))) {
        capacities.push_back(std::to_string(*bytes));
      }
    }
  }
  return capacities;
}

std::optional<std::uint64_t> memTotalBytes(std::string_view meminfo) {
  constexpr std::string_view LABEL = "MemTotal:";
  for (const std::string_view line : textLines(meminfo)) {
    // The first MemTotal line decides: "MemTotal:  16303456 kB" gives 16303456 × 1024 =
    // 16694738944 bytes, and a malformed one gives nothing without reading further.
    if (!line.starts_with(LABEL)) {
      continue;
    }
    const std::string_view amount = trimBlanks(line.substr(LABEL.size()));
    const std::size_t space = amount.find(' ');
    if (space == std::string_view::npos || amount.substr(space + 1) != "kB") {
      return std::nullopt;
    }
    const auto kibibytes = wholeNumber(amount.substr(0, space));
    if (!kibibytes || *kibibytes == 0 || *kibibytes > UINT64_LIMIT / 1024) {
      return std::nullopt;
    }
    return *kibibytes * 1024;
  }
  return std::nullopt;
}

std::string memoryFromTotalBytes(std::uint64_t bytes) {
  // Wrapped as one capacity so the total is formatted exactly like a single module.
  const std::string capacities[] = {std::to_string(bytes)};
  return memoryFromCapacities(capacities);
}

std::string withCrLfLineEnds(std::string_view text) {
  std::string converted;
  converted.reserve(text.size() + text.size() / 16);
  for (std::size_t at = 0; at < text.size(); ++at) {
    // "a\nb\r\n" becomes "a\r\nb\r\n"; an LF already after a CR is left alone.
    if (text[at] == '\n' && (at == 0 || text[at - 1] != '\r')) {
      converted.push_back('\r');
    }
    converted.push_back(text[at]);
  }
  return converted;
}

std::string_view firstLine(std::string_view text) { return text.substr(0, text.find_first_of("\r\n")); }

}  // namespace zorvi
