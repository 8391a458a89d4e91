#pragma once
// A man in the middle on loopback: accepts one connection, connects it through to the target port
// and forwards both ways on its own thread, changing the connecting side's bytes as planned on the
// way. Offsets count the bytes of that stream as the connecting side sent them.

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace zorvi::lantest {

struct TamperPlan {
  std::optional<std::size_t> flipBitAt{};  // the lowest bit of this byte is inverted
  std::optional<std::pair<std::size_t, std::string>> overwrite{};  // offset, bytes put there instead
  std::optional<std::size_t> cutAfter{};  // forward this many bytes, then close both connections
  std::optional<std::pair<std::size_t, std::size_t>> repeat{};  // [begin, end): sent again right after `end`
  // Where the relay listens: another loopback address than the target's 127.0.0.1 splices the
  // connection onto a host the connecting side did not connect to.
  asio::ip::address_v4 listenAt = asio::ip::address_v4::loopback();
};

class TamperingRelay {
 public:
  TamperingRelay(std::uint16_t targetPort, TamperPlan plan);
  ~TamperingRelay();  // closes both connections and stops

  TamperingRelay(const TamperingRelay&) = delete;
  TamperingRelay& operator=(const TamperingRelay&) = delete;

  std::uint16_t port() const { return port_; }
  // What the connecting side sent, untouched.
  std::string sentByConnecting() const;

 private:
  struct Leg {
    explicit Leg(asio::io_context& context) : socket(context) {}
    asio::ip::tcp::socket socket;
    std::array<char, 4096> buffer{};
  };

  void accepted();
  void pump(Leg& from, Leg& to, bool fromConnecting);
  std::string tampered(std::string chunk);
  void closeBoth();

  asio::io_context context_;
  asio::ip::tcp::acceptor acceptor_;
  Leg connecting_{context_};
  Leg target_{context_};
  const std::uint16_t targetPort_;
  const TamperPlan plan_;
  std::uint16_t port_ = 0;
  std::size_t seen_ = 0;  // bytes read from the connecting side; relay thread only
  mutable std::mutex recordMutex_;
  std::string record_;
  std::thread thread_;
};

}  // namespace zorvi::lantest
