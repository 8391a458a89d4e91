#include "protocol/PeerAddress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace zorvi {
namespace {

// The texts must be those the system's own address formatting gives: the list's columns and the
// log read them.
TEST(PeerAddress, TextsAreDottedDecimalAndDecimalPort) {
  struct Case {
    std::uint32_t address;
    std::uint16_t port;
    std::string text;
  };
  for (const Case& c : {Case{0, 0, "0.0.0.0:0"}, Case{0x7F000001, 1, "127.0.0.1:1"},
                        Case{0xC0A80114, 50211, "192.168.1.20:50211"}, Case{0x0A00FF09, 18257, "10.0.255.9:18257"},
                        Case{0xFFFFFFFF, 65535, "255.255.255.255:65535"}}) {
    const PeerAddress peer{c.address, c.port};
    EXPECT_EQ(peer.text(), c.text);
    EXPECT_EQ(peer.addressText() + ":" + peer.portText(), c.text);
  }
}

}  // namespace
}  // namespace zorvi
