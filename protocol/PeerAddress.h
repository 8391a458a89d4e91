#pragma once
// A machine's end of a TCP connection: its IPv4 address and port. The program's handle on a
// connection it accepted, made once when the connection is accepted and compared and ordered as a
// value from then on; its text ("192.168.1.20:50211") is made only where a person reads it. It
// lives here, below the sessions and the input broadcast, because both pass it.

#include <compare>
#include <cstdint>
#include <string>

namespace zorvi {

struct PeerAddress {
  std::uint32_t address = 0;  // IPv4, first octet in the top byte: 192.168.1.20 is 0xC0A80114
  std::uint16_t port = 0;

  auto operator<=>(const PeerAddress&) const = default;

  // Dotted decimal, "192.168.1.20".
  std::string addressText() const;
  // Decimal, "50211".
  std::string portText() const;
  // "192.168.1.20:50211".
  std::string text() const;
};

}  // namespace zorvi
