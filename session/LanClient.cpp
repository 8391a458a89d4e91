#include "session/LanClient.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Log.h"
#include "session/EventGate.h"
#include "session/NetworkService.h"
#include "session/StreamConnection.h"

namespace zorvi {

// One connect and, once it succeeds, the connection it made. Socket work on the network thread;
// send from any thread.
struct LanClient::Attempt : std::enable_shared_from_this<LanClient::Attempt> {
  Attempt(asio::io_context& context, std::shared_ptr<EventGate> eventGate, LanClientEvents& clientEvents,
          std::chrono::milliseconds bound, KeyedRoom* keyed, std::string targetHost, std::uint16_t targetPort)
      : resolver(context),
        socket(context),
        deadline(context),
        writeStarts(std::make_shared<WriteStarts>(context.get_executor())),
        gate(std::move(eventGate)),
        events(clientEvents),
        connectBound(bound),
        keyedRoom(keyed),
        host(std::move(targetHost)),
        port(targetPort),
        target(host + ":" + std::to_string(port)) {}

  void start() {
    deadline.expires_after(connectBound);
    deadline.async_wait([self = shared_from_this()](const std::error_code& cancelled) {
      if (!cancelled && !self->finished) {
        self->finish(false, "no answer within the connect bound");
      }
    });
    std::error_code notDotted;
    const asio::ip::address_v4 address = asio::ip::make_address_v4(host, notDotted);
    if (!notDotted) {
      socket.async_connect(asio::ip::tcp::endpoint(address, port),
                           [self = shared_from_this()](const std::error_code& error) {
                             if (!self->finished) {
                               self->finish(!error, error.message());
                             }
                           });
      return;
    }
    resolver.async_resolve(
        asio::ip::tcp::v4(), host, std::to_string(port), asio::ip::resolver_base::numeric_service,
        [self = shared_from_this()](const std::error_code& error, const asio::ip::tcp::resolver::results_type& found) {
          if (self->finished) {
            return;
          }
          if (error) {
            self->finish(false, "name not resolved: " + error.message());
            return;
          }
          asio::async_connect(self->socket, found,
                              [self](const std::error_code& connectError, const asio::ip::tcp::endpoint&) {
                                if (!self->finished) {
                                  self->finish(!connectError, connectError.message());
                                }
                              });
        });
  }

  void finish(bool connected, const std::string& failure) {
    finished = true;
    // A keyed connection proves the key within what is left of the connect bound.
    const auto handshakeBound = std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                           deadline.expiry() - std::chrono::steady_clock::now()));
    deadline.cancel();
    resolver.cancel();
    logEvent("network", connected ? "connected to " + target : "connect to " + target + " failed: " + failure);
    if (!connected) {
      std::error_code ignored;
      socket.close(ignored);
      gate->deliver([&clientEvents = events] { clientEvents.connectFinished(false); });
      return;
    }
    auto made = std::make_shared<StreamConnection>(std::move(socket), writeStarts, keyedRoom, ConnectionSide::Connecting);
    {
      const std::lock_guard lock(connectionMutex);
      connection = made;
    }
    made->start(
        [gate = gate, &clientEvents = events] { gate->deliver([&clientEvents] { clientEvents.connectFinished(true); }); },
        [gate = gate, &clientEvents = events, reader = std::weak_ptr(made)](std::string bytes) {
          gate->deliver([&clientEvents, reader, bytes = std::move(bytes)] {
            if (const auto reading = reader.lock()) {
              reading->bytesTaken(bytes.size());
            }
            clientEvents.dataArrived(bytes);
          });
        },
        [gate = gate, &clientEvents = events](bool wasConnected) {
          // A connection refused by the room key's handshake is a failed connect, not a close.
          gate->deliver([&clientEvents, wasConnected] {
            if (wasConnected) {
              clientEvents.connectionClosed();
            } else {
              clientEvents.connectFinished(false);
            }
          });
        },
        handshakeBound);
  }

  void stop() {
    if (!finished) {
      finished = true;
      deadline.cancel();
      resolver.cancel();
      std::error_code ignored;
      socket.close(ignored);
    }
    std::shared_ptr<StreamConnection> made;
    {
      const std::lock_guard lock(connectionMutex);
      made = std::move(connection);
    }
    if (made) {
      made->stop();
    }
  }

  bool send(std::string_view text, std::optional<int> waitSeconds) {
    std::shared_ptr<StreamConnection> made;
    {
      const std::lock_guard lock(connectionMutex);
      made = connection;
    }
    return made && made->send(text, waitSeconds);
  }

  asio::ip::tcp::resolver resolver;
  asio::ip::tcp::socket socket;
  asio::steady_timer deadline;
  const std::shared_ptr<WriteStarts> writeStarts;
  const std::shared_ptr<EventGate> gate;
  LanClientEvents& events;
  const std::chrono::milliseconds connectBound;
  KeyedRoom* const keyedRoom;
  const std::string host;  // dotted IPv4 text or a host name
  const std::uint16_t port;
  const std::string target;  // "host:port", for the log
  bool finished = false;     // network thread only

  std::mutex connectionMutex;
  std::shared_ptr<StreamConnection> connection;
};

LanClient::LanClient(NetworkService& network, GuiThread& gui, LanClientEvents& events,
                     std::chrono::milliseconds connectBound)
    : network_(network),
      events_(events),
      connectBound_(connectBound),
      slotEvents_{{{*this, 0}, {*this, 1}}},
      slots_{{{network, gui}, {network, gui}}} {}

LanClient::~LanClient() = default;

bool LanClient::keyed() const { return network_.keyedRoom() != nullptr; }

void LanClient::connect(const std::string& host, std::uint16_t port) {
  if (keyed() && up_) {
    startIn(otherSlot(), host, port);
    return;
  }
  slots_[otherSlot()].close();
  up_ = false;
  startIn(inUse_.load(), host, port);
}

void LanClient::startIn(std::size_t slot, const std::string& host, std::uint16_t port) {
  slots_[slot].restart([&](std::shared_ptr<EventGate> gate) {
    return std::make_shared<Attempt>(network_.context(), std::move(gate), slotEvents_[slot], connectBound_,
                                     network_.keyedRoom(), host, port);
  });
}

void LanClient::slotConnectFinished(std::size_t slot, bool connected) {
  if (slot != inUse_.load()) {
    // The next connection, made while another was up: it takes over only once proved.
    slots_[connected ? inUse_.load() : slot].close();
    if (connected) {
      logEvent("network", "the new connection proved the room key: it replaces the one in use");
      inUse_ = slot;
    }
  }
  up_ = up_ || connected;
  events_.connectFinished(connected);
}

void LanClient::slotDataArrived(std::size_t slot, const std::string& bytes) {
  if (slot == inUse_.load()) {
    events_.dataArrived(bytes);
  }
}

void LanClient::slotConnectionClosed(std::size_t slot) {
  if (slot == inUse_.load()) {
    up_ = false;
    events_.connectionClosed();
  }
}

bool LanClient::send(std::string_view text, std::optional<int> waitSeconds) {
  const std::shared_ptr<Attempt> attempt = slots_[inUse_.load()].running();
  return attempt && attempt->send(text, waitSeconds);
}

void LanClient::disconnect() {
  for (EndpointLifecycle<Attempt>& slot : slots_) {
    slot.close();
  }
  up_ = false;
}

}  // namespace zorvi
