/*
 * Text forms of a PeerAddress for people to read: dotted decimal address and decimal port.
 */
#include "protocol/PeerAddress.h"

namespace zorvi {

std::string PeerAddress::addressText() const {
  std::string text;
  // Shifts 24, 16, 8 and 0 take the octets from the top byte down: 0xC0A80114 gives 192.168.1.20.
  for (int shift = 24; shift >= 0; shift -= 8) {
    if (!text.empty()) {
      text += '.';
    }
    text += std::to_string((address >> shift) & 0xFFu);
  }
  return text;
}

std::string PeerAddress::portText() const { return std::to_string(port); }

std::string PeerAddress::text() const { return addressText() + ":" + portText(); }

}  // namespace zorvi
