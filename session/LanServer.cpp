#include "session/LanServer.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Log.h"
#include "session/EventGate.h"
#include "session/KeyedRoom.h"
#include "session/NetworkService.h"
#include "session/StreamConnection.h"
#include "session/UnprovenPeers.h"

namespace zorvi {
namespace {

constexpr std::chrono::milliseconds ACCEPT_RETRY_PAUSE{100};
// How often a keyed listener has the room write the refusals it held back.
constexpr std::chrono::seconds HELD_REFUSALS_CHECK{1};

// The acceptor is IPv4 only, so every peer it names has an IPv4 address.
PeerAddress peerOf(const asio::ip::tcp::endpoint& peer) { return {peer.address().to_v4().to_uint(), peer.port()}; }

// On POSIX a restarted program must be able to listen while old connections sit in TIME_WAIT. On
// Windows the same option would let a second instance listen on the port too, and Windows never
// refuses a listener for TIME_WAIT, so it stays off there.
void allowRestartOverOldConnections(asio::ip::tcp::acceptor& acceptor, std::error_code& error) {
#if !defined(_WIN32)
  acceptor.set_option(asio::socket_base::reuse_address(true), error);
#else
  (void)acceptor;
  (void)error;
#endif
}

}  // namespace

// Network-side state of one open period of the server. Its socket work runs on the network thread;
// the table is also read by senders on any thread.
struct LanServer::Listening : std::enable_shared_from_this<LanServer::Listening> {
  Listening(asio::io_context& context, std::shared_ptr<EventGate> eventGate, LanServerEvents& serverEvents,
            KeyedRoom* keyed)
      : acceptor(context),
        retryTimer(context),
        refusalTimer(context),
        writeStarts(std::make_shared<WriteStarts>(context.get_executor())),
        gate(std::move(eventGate)),
        events(serverEvents),
        keyedRoom(keyed) {}

  // GUI thread, before start.
  std::error_code bind(std::uint16_t requested) {
    std::error_code error;
    acceptor.open(asio::ip::tcp::v4(), error);
    if (!error) {
      allowRestartOverOldConnections(acceptor, error);
    }
    if (!error) {
      acceptor.bind(asio::ip::tcp::endpoint(asio::ip::address_v4::any(), requested), error);
    }
    if (!error) {
      acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (!error) {
      port = acceptor.local_endpoint(error).port();
    }
    return error;
  }

  void start() {
    acceptNext();
    if (keyedRoom != nullptr) {
      logHeldRefusalsInTime();
    }
  }

  void logHeldRefusalsInTime() {
    refusalTimer.expires_after(HELD_REFUSALS_CHECK);
    refusalTimer.async_wait([self = shared_from_this()](const std::error_code& cancelled) {
      if (cancelled || self->closed) {
        return;
      }
      self->keyedRoom->logHeldRefusals();
      self->logHeldRefusalsInTime();
    });
  }

  void acceptNext() {
    acceptor.async_accept([self = shared_from_this()](const std::error_code& error, asio::ip::tcp::socket socket) {
      if (self->closed) {
        return;
      }
      if (error) {
        // Out of descriptors or a connection reset before it was taken: try again shortly
        // rather than spin.
        logEvent("network", "accepting a connection failed: " + error.message() + "; trying again");
        self->retryTimer.expires_after(ACCEPT_RETRY_PAUSE);
        self->retryTimer.async_wait([self](const std::error_code& cancelled) {
          if (!cancelled && !self->closed) {
            self->acceptNext();
          }
        });
        return;
      }
      self->admit(std::move(socket));
      self->acceptNext();
    });
  }

  void admit(asio::ip::tcp::socket socket) {
    std::error_code error;
    const asio::ip::tcp::endpoint peer = socket.remote_endpoint(error);
    if (error) {
      return;  // gone before it could be named: closed with `socket`, no event
    }
    const PeerAddress client = peerOf(peer);
    UnprovenPeers::Slot unproven;
    if (keyedRoom != nullptr) {
      // Nothing is made for a connection that finds no place: `socket` closes on return.
      UnprovenPeers::Admission admission = unprovenPeers.admit(client.address);
      if (!admission.slot.held()) {
        keyedRoom->refuseConnection(client.text(), admission.refusal);
        return;
      }
      unproven = std::move(admission.slot);
    } else {
      logEvent("network", "accepted a connection from " + client.text());
    }
    auto connection =
        std::make_shared<StreamConnection>(std::move(socket), writeStarts, keyedRoom, ConnectionSide::Accepting);
    Entry displaced;
    {
      const std::lock_guard lock(tableMutex);
      displaced = std::exchange(table[client], Entry{connection, std::move(unproven)});
    }
    if (displaced.connection) {
      // The peer's address and port came back while the old connection looked open: that one is
      // dead. It leaves before the new one enters, so the handlers never see one name twice.
      logEvent("network", "the connection from " + client.text() + " is replaced by a new one from the same port");
      const bool entered = displaced.connection->isReady();
      displaced.connection->stop();
      if (entered) {
        deliverLeft(client);
      }
    }
    // In a keyed room the connection enters only once its peer has proven the key, and only then
    // is it logged: a flood of unproven ones is summed up in the room's refusals instead.
    connection->start(
        [weak = weak_from_this(), gate = gate, &serverEvents = events, client, proven = connection.get()] {
          if (const auto self = weak.lock(); self && self->keyedRoom != nullptr) {
            self->proved(client, proven);
          }
          gate->deliver([&serverEvents, client] { serverEvents.clientEntered(client); });
        },
        [gate = gate, &serverEvents = events, client, reader = std::weak_ptr(connection)](std::string bytes) {
          gate->deliver([&serverEvents, client, reader, bytes = std::move(bytes)] {
            if (const auto reading = reader.lock()) {
              reading->bytesTaken(bytes.size());
            }
            serverEvents.dataArrived(client, bytes);
          });
        },
        [weak = weak_from_this(), client, ended = connection.get()](bool entered) {
          if (const auto self = weak.lock()) {
            self->forget(client, ended, entered);
          }
        });
  }

  // Network thread: the connection's peer proved the room key, so it no longer holds a place of
  // the unproven ones.
  void proved(const PeerAddress& client, const StreamConnection* proven) {
    logEvent("network", "accepted a connection from " + client.text() + ": it proved the room key");
    const std::lock_guard lock(tableMutex);
    const auto entry = table.find(client);
    if (entry != table.end() && entry->second.connection.get() == proven) {
      entry->second.unproven.release();
    }
  }

  void forget(const PeerAddress& client, const StreamConnection* ended, bool entered) {
    {
      const std::lock_guard lock(tableMutex);
      const auto entry = table.find(client);
      if (entry == table.end() || entry->second.connection.get() != ended) {
        return;
      }
      table.erase(entry);
    }
    if (entered) {
      deliverLeft(client);
    }
  }

  void deliverLeft(const PeerAddress& client) {
    gate->deliver([&serverEvents = events, client] { serverEvents.clientLeft(client); });
  }

  std::shared_ptr<StreamConnection> find(const PeerAddress& client) {
    const std::lock_guard lock(tableMutex);
    const auto entry = table.find(client);
    return entry == table.end() ? nullptr : entry->second.connection;
  }

  // Network thread.
  void drop(const PeerAddress& client) {
    if (const std::shared_ptr<StreamConnection> connection = find(client)) {
      const bool entered = connection->isReady();
      connection->stop();
      forget(client, connection.get(), entered);
    }
  }

  void stop() {
    closed = true;
    std::error_code ignored;
    acceptor.close(ignored);
    retryTimer.cancel();
    refusalTimer.cancel();
    std::map<PeerAddress, Entry> connections;
    {
      const std::lock_guard lock(tableMutex);
      connections.swap(table);
    }
    for (auto& [client, entry] : connections) {
      entry.connection->stop();
    }
  }

  struct Entry {
    std::shared_ptr<StreamConnection> connection;
    UnprovenPeers::Slot unproven;  // held until its peer proves the key (keyed rooms only)
  };

  asio::ip::tcp::acceptor acceptor;
  asio::steady_timer retryTimer;
  asio::steady_timer refusalTimer;
  const std::shared_ptr<WriteStarts> writeStarts;
  const std::shared_ptr<EventGate> gate;
  LanServerEvents& events;
  KeyedRoom* const keyedRoom;
  std::uint16_t port = 0;  // once bound
  bool closed = false;     // network thread only
  UnprovenPeers unprovenPeers;  // network thread only; before the table, whose slots refer to it

  std::mutex tableMutex;
  std::map<PeerAddress, Entry> table;
};

LanServer::LanServer(NetworkService& network, GuiThread& gui, LanServerEvents& events)
    : network_(network), events_(events), lifecycle_(network, gui) {}

LanServer::~LanServer() = default;

OpenResult LanServer::open(std::uint16_t port) {
  return lifecycle_.open(port, [&](std::shared_ptr<EventGate> gate) {
    return std::make_shared<Listening>(network_.context(), std::move(gate), events_, network_.keyedRoom());
  });
}

void LanServer::close() { lifecycle_.close(); }

std::uint16_t LanServer::port() const {
  const std::shared_ptr<Listening> listening = lifecycle_.running();
  return listening ? listening->port : 0;
}

std::shared_ptr<StreamConnection> LanServer::connectionOf(const PeerAddress& client) const {
  const std::shared_ptr<Listening> listening = lifecycle_.running();
  return listening ? listening->find(client) : nullptr;
}

bool LanServer::send(const PeerAddress& client, std::string_view text, std::optional<int> waitSeconds) {
  const std::shared_ptr<StreamConnection> connection = connectionOf(client);
  return connection && connection->send(text, waitSeconds);
}

SendOffer LanServer::offer(const PeerAddress& client, std::string_view text, std::size_t behindBytes) {
  const std::shared_ptr<StreamConnection> connection = connectionOf(client);
  return connection ? connection->offer(text, behindBytes) : SendOffer::Ended;
}

LanServer::WriteBatch::WriteBatch(std::shared_ptr<WriteStarts> starts) : starts_(std::move(starts)) { starts_->hold(); }

LanServer::WriteBatch::~WriteBatch() {
  if (starts_) {
    starts_->release();
  }
}

std::optional<LanServer::WriteBatch> LanServer::batchWrites() {
  const std::shared_ptr<Listening> listening = lifecycle_.running();
  if (!listening) {
    return std::nullopt;
  }
  return WriteBatch(listening->writeStarts);
}

void LanServer::disconnect(const PeerAddress& client) {
  if (const std::shared_ptr<Listening> listening = lifecycle_.running()) {
    network_.post([listening, client] { listening->drop(client); });
  }
}

}  // namespace zorvi
