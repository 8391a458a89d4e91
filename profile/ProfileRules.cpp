/*
 * Cuts the raw output of wmic, WMI and nvidia-smi down to profile values through literal removals
 * and replacements. Serial and memory each have a wmic reader and a WMI reader, chosen by whether
 * the wmic output starts with its column heading. Both memory readers share appendModule, which
 * turns a decimal byte count into a GiB size and joins modules with " + ".
 */
#include "profile/ProfileRules.h"

#include <cmath>
#include <limits>

#include "protocol/TextPrimitives.h"

namespace zorvi {
namespace {

// Bytes dropped from the front of the cleaned output: "SerialNumber  \r\nABC123 \r\n" cleans to
// "SerialNumberABC123" and gives "ABC123".
constexpr std::size_t WMIC_SERIAL_HEADING_BYTES = 12;  // "SerialNumber"
// 2^30, so a module of 8589934592 bytes divides to exactly 8.
constexpr double BYTES_PER_GIB = 1073741824.0;

// Removed one after another in this order; a frequency not listed stays in the brand.
constexpr std::string_view CPU_BRAND_REMOVALS[] = {
    "Intel(R) Core(TM) ", "AMD ",           " CPU @ 1.90GHz", " CPU @ 2.00GHz", " CPU @ 2.10GHz",
    " CPU @ 2.20GHz",     " CPU @ 2.60GHz", " CPU @ 2.30GHz", " CPU @ 2.40GHz", " CPU @ 2.50GHz",
    " CPU @ 2.70GHz",     " CPU @ 2.80GHz", " CPU @ 2.90GHz", " CPU @ 3.00GHz", " CPU @ 3.10GHz",
    " CPU @ 3.20GHz",     " CPU @ 3.30GHz", " CPU @ 3.40GHz", " CPU @ 3.50GHz", " with Radeon Graphics         ",
};

std::string removeText(std::string_view text, std::string_view pattern) { return replaceText(text, pattern, ""); }

// CR LF pairs go before lone CRs, so neither remains; a lone LF is kept.
std::string withoutSpacesAndLineEnds(std::string_view text) {
  std::string cleaned = removeText(text, " ");
  cleaned = removeText(cleaned, "\r\n");
  cleaned = removeText(cleaned, " ");
  return removeText(cleaned, "\r");
}

// A size as C's atof reads it, held in single precision like the original value.
float singlePrecision(std::string_view decimal) {
  const double value = readDecimal(decimal);
  // A finite value beyond float range becomes a signed infinity here, since converting it with
  // static_cast would be undefined.
  if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max()) {
    return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
  }
  return static_cast<float>(value);
}

void appendModule(std::string& memory, std::string_view capacity) {
  if (!memory.empty()) {
    memory.append(" + ");
  }
  memory.append(formatGeneral(singlePrecision(capacity) / BYTES_PER_GIB, 13)).append("G");
}

}  // namespace

std::string serialFromWmic(std::string_view output) {
  const std::string cleaned = withoutSpacesAndLineEnds(output);
  // Output of 12 cleaned bytes or fewer, the heading alone or nothing, gives an empty serial.
  return cleaned.size() > WMIC_SERIAL_HEADING_BYTES ? cleaned.substr(WMIC_SERIAL_HEADING_BYTES) : std::string();
}

std::string serialFromWmiValue(std::string_view value) { return withoutSpacesAndLineEnds(value); }

bool wmicPrintsHeading(std::string_view output, std::string_view heading) {
  // Output made only of spaces and line ends has no heading.
  const std::size_t first = output.find_first_not_of(" \r\n");
  return first != std::string_view::npos && output.substr(first).starts_with(heading);
}

std::string serialFromWmicOrWmi(std::string_view output, const std::function<std::string()>& wmiBiosSerial) {
  return wmicPrintsHeading(output, WMIC_SERIAL_HEADING) ? serialFromWmic(output) : serialFromWmiValue(wmiBiosSerial());
}

std::string shortenCpuBrand(std::string_view brand) {
  std::string shortened(brand);
  for (const std::string_view removal : CPU_BRAND_REMOVALS) {
    shortened = removeText(shortened, removal);
  }
  // Runs after the removals, so "AMD Ryzen 5" first loses "AMD " and then becomes "R5".
  return replaceText(shortened, "Ryzen ", "R");
}

std::string memoryFromWmic(std::string_view output) {
  // Removing every "Capacity" empties the heading line, and the length test below skips it along
  // with short leftovers.
  const std::string sizes = removeText(removeText(output, " "), "Capacity");
  std::string memory;
  for (const std::string& line : splitText(sizes, "\r\n")) {
    if (line.size() > 2) {
      appendModule(memory, line);
    }
  }
  return memory;
}

std::string memoryFromCapacities(std::span<const std::string> capacities) {
  std::string memory;
  for (const std::string& capacity : capacities) {
    if (!capacity.empty()) {
      appendModule(memory, capacity);
    }
  }
  return memory;
}

std::string memoryFromWmicOrWmi(std::string_view output,
                                const std::function<std::vector<std::string>()>& wmiMemoryCapacities) {
  return wmicPrintsHeading(output, WMIC_MEMORY_HEADING) ? memoryFromWmic(output)
                                                        : memoryFromCapacities(wmiMemoryCapacities());
}

std::string nvidiaSmiValue(std::string_view report, std::string_view fieldName) {
  // An empty name is answered as missing before any search.
  if (fieldName.empty()) {
    return {};
  }
  for (std::size_t at = findText(report, fieldName); at != TEXT_NOT_FOUND;
       at = findText(report, fieldName, at + fieldName.size())) {
    std::size_t colon = at + fieldName.size();
    while (colon < report.size() && report[colon] == ' ') {
      ++colon;
    }
    // "Driver Version   : 5.1\r\n" passes and yields "5.1"; a match followed by anything else is
    // skipped and the search resumes past it.
    if (report.substr(colon, 2) != ": ") {
      continue;  // the name inside some other text; look further
    }
    const std::size_t start = colon + 2;
    const std::size_t end = findText(report, "\r\n", start);
    // Only the first well-formed match is read, and a value on a last line without CR LF is
    // dropped.
    return end == TEXT_NOT_FOUND ? std::string() : std::string(report.substr(start, end - start));
  }
  return {};
}

}  // namespace zorvi
