#include "session/LanDatagram.h"

#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "roomkey/SealedDatagram.h"
#include "session/EventGate.h"
#include "session/KeyedRoom.h"
#include "session/NetworkService.h"
#include "session/ReadBacklog.h"

namespace zorvi {
namespace {

constexpr std::chrono::milliseconds RECEIVE_RETRY_PAUSE{100};

// Dotted text as it stands, else the first IPv4 address the name lookup gives.
std::optional<asio::ip::address_v4> resolveAddress(asio::io_context& context, const std::string& address) {
  std::error_code error;
  const asio::ip::address_v4 dotted = asio::ip::make_address_v4(address, error);
  if (!error) {
    return dotted;
  }
  asio::ip::udp::resolver resolver(context);
  const auto found = resolver.resolve(asio::ip::udp::v4(), address, "", error);
  if (error || found.empty()) {
    return std::nullopt;
  }
  return found.begin()->endpoint().address().to_v4();
}

}  // namespace

// Network-side state of one open period of the endpoint; its socket is used on the network thread
// only. In a keyed room every datagram goes out sealed, and only sealed ones with the room's tag,
// seen for the first time, come in.
struct LanDatagram::Bound : std::enable_shared_from_this<LanDatagram::Bound> {
  Bound(asio::io_context& context, std::shared_ptr<EventGate> eventGate, LanDatagramEvents& datagramEvents,
        KeyedRoom* keyed)
      : socket(context),
        retryTimer(context),
        gate(std::move(eventGate)),
        events(datagramEvents),
        keyedRoom(keyed) {
    if (keyedRoom != nullptr) {
      seal.emplace(keyedRoom->crypto(), keyedRoom->key().datagramKey);
    }
  }

  // GUI thread, before start.
  std::error_code bind(std::uint16_t requested) {
    std::error_code error;
    socket.open(asio::ip::udp::v4(), error);
    if (!error) {
      socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), requested), error);
    }
    if (!error) {
      socket.set_option(asio::socket_base::broadcast(true), error);
    }
    if (!error) {
      port = socket.local_endpoint(error).port();
    }
    return error;
  }

  void start() { receiveNext(); }

  // Network thread: the datagram's text, or nothing when the room key refuses it.
  std::optional<std::string> admit(std::string_view bytes) {
    if (!seal) {
      return std::string(bytes);
    }
    OpenedDatagram opened = seal->open(bytes);
    if (opened.verdict == DatagramVerdict::Own) {
      return std::nullopt;  // this endpoint's own sweep, back from its own subnet: nothing refused
    }
    if (opened.verdict != DatagramVerdict::Taken) {
      keyedRoom->refuseDatagram(sender.address().to_string(), describe(opened.verdict));
      return std::nullopt;
    }
    return std::move(opened.text);
  }

  void receiveNext() {
    socket.async_receive_from(
        asio::buffer(buffer), sender, [self = shared_from_this()](const std::error_code& error, std::size_t length) {
          if (self->closed) {
            return;
          }
          std::optional<std::string> admitted;
          if (!error && length > 0) {
            admitted = self->admit(std::string_view(self->buffer.data(), length));
          }
          if (admitted && !admitted->empty()) {
            self->backlog.handedOver(admitted->size());
            self->gate->deliver([&datagramEvents = self->events, receiver = self->weak_from_this(),
                                 bytes = std::move(*admitted)] {
              if (const auto bound = receiver.lock()) {
                bound->taken(bytes.size());
              }
              datagramEvents.datagramArrived(bytes);
            });
          }
          // Windows reports an ICMP "port unreachable" for an earlier send as a failed receive:
          // nothing is wrong with this socket.
          if (!error || error == asio::error::connection_refused || error == asio::error::connection_reset) {
            if (self->backlog.mayReadOn()) {
              self->receiveNext();
            }
            return;
          }
          self->retryTimer.expires_after(RECEIVE_RETRY_PAUSE);
          self->retryTimer.async_wait([self](const std::error_code& cancelled) {
            if (!cancelled && !self->closed) {
              self->receiveNext();
            }
          });
        });
  }

  // GUI thread: a datagram left the queue; receiving starts again if the backlog held it up.
  void taken(std::size_t count) {
    if (backlog.taken(count)) {
      asio::post(socket.get_executor(), [self = shared_from_this()] {
        if (!self->closed) {
          self->receiveNext();
        }
      });
    }
  }

  // The number of `targets` the system took the datagram for.
  std::size_t sendNow(const std::vector<asio::ip::udp::endpoint>& targets, std::string_view payload) {
    std::size_t sent = 0;
    for (const asio::ip::udp::endpoint& target : targets) {
      if (closed) {
        break;
      }
      std::error_code error;
      socket.send_to(asio::buffer(payload.data(), payload.size()), target, 0, error);
      sent += error ? 0 : 1;
    }
    return sent;
  }

  void stop() {
    closed = true;
    std::error_code ignored;
    socket.close(ignored);
    retryTimer.cancel();
  }

  asio::ip::udp::socket socket;
  asio::steady_timer retryTimer;
  const std::shared_ptr<EventGate> gate;
  LanDatagramEvents& events;
  KeyedRoom* const keyedRoom;
  std::optional<DatagramSeal> seal;  // sealing from any thread; opening on the network thread
  std::array<char, 65536> buffer{};  // the largest datagram
  asio::ip::udp::endpoint sender;
  std::uint16_t port = 0;  // once bound
  bool closed = false;     // network thread only
  ReadBacklog backlog;
};

LanDatagram::LanDatagram(NetworkService& network, GuiThread& gui, LanDatagramEvents& events)
    : network_(network), events_(events), lifecycle_(network, gui) {}

LanDatagram::~LanDatagram() = default;

OpenResult LanDatagram::open(std::uint16_t port) {
  return lifecycle_.open(port, [&](std::shared_ptr<EventGate> gate) {
    return std::make_shared<Bound>(network_.context(), std::move(gate), events_, network_.keyedRoom());
  });
}

void LanDatagram::close() { lifecycle_.close(); }

std::uint16_t LanDatagram::port() const {
  const std::shared_ptr<Bound> bound = lifecycle_.running();
  return bound ? bound->port : 0;
}

bool LanDatagram::send(const std::string& address, std::uint16_t port, std::string_view text) {
  return sendToEach({address}, port, text) == 1;
}

std::size_t LanDatagram::sendToEach(const std::vector<std::string>& addresses, std::uint16_t port,
                                    std::string_view text) {
  const std::shared_ptr<Bound> bound = lifecycle_.running();
  if (!bound) {
    return 0;
  }
  std::vector<asio::ip::udp::endpoint> targets;
  targets.reserve(addresses.size());
  for (const std::string& address : addresses) {
    if (const std::optional<asio::ip::address_v4> target = resolveAddress(network_.context(), address)) {
      targets.emplace_back(*target, port);
    }
  }
  if (targets.empty()) {
    return 0;
  }
  // Sealed once: every destination gets the same bytes, so a copy recorded on one subnet is a
  // repeat on every other.
  std::string payload = bound->seal ? bound->seal->seal(text) : std::string(text);
  if (payload.empty() && !text.empty()) {
    return 0;  // the platform could not seal it: nothing unprotected leaves a keyed machine
  }
  // The socket belongs to the network thread (a receive is always pending on it), so the sends are
  // made there and this thread waits for their result.
  auto result = std::make_shared<std::promise<std::size_t>>();
  std::future<std::size_t> sent = result->get_future();
  asio::post(network_.context(), [bound, result, targets = std::move(targets), payload = std::move(payload)] {
    result->set_value(bound->sendNow(targets, payload));
  });
  try {
    return sent.get();
  } catch (const std::future_error&) {
    return 0;  // the network thread stopped before it could send
  }
}

}  // namespace zorvi
