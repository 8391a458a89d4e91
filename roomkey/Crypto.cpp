/*
 * Compares two byte strings by reading every byte before it decides.
 */
#include "roomkey/Crypto.h"

namespace zorvi {

bool sameBytes(std::string_view left, std::string_view right) {
  if (left.size() != right.size()) {
    return false;
  }
  unsigned char difference = 0;
  for (std::size_t index = 0; index < left.size(); ++index) {
    // Any bit that differs stays set in the OR until the end.
    difference = static_cast<unsigned char>(difference | (left[index] ^ right[index]));
  }
  return difference == 0;
}

}  // namespace zorvi
