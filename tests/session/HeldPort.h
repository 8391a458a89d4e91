#pragma once
// Ports a test names before the endpoint that answers on them is open, or that must refuse.

#include <asio.hpp>

#include <cstdint>

namespace zorvi::test {

// A loopback port this process keeps from every other socket, bound but not listening: a connect
// to it is refused, and no endpoint opened on port 0 (nor any connect) is given it meanwhile. A
// port merely found free and closed again could be handed to the next endpoint opened on port 0,
// which would then answer for it. release() closes it for the endpoint meant to open on it next.
class HeldPort {
 public:
  enum class Protocol { Tcp, Udp };

  explicit HeldPort(Protocol protocol) {
    if (protocol == Protocol::Tcp) {
      tcp_.open(asio::ip::tcp::v4());
      tcp_.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0));
      port_ = tcp_.local_endpoint().port();
    } else {
      udp_.open(asio::ip::udp::v4());
      udp_.bind(asio::ip::udp::endpoint(asio::ip::address_v4::loopback(), 0));
      port_ = udp_.local_endpoint().port();
    }
  }

  std::uint16_t port() const { return port_; }

  std::uint16_t release() {
    tcp_.close();
    udp_.close();
    return port_;
  }

 private:
  asio::io_context context_;
  asio::ip::tcp::socket tcp_{context_};
  asio::ip::udp::socket udp_{context_};
  std::uint16_t port_ = 0;
};

}  // namespace zorvi::test
