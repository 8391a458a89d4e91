#pragma once
// The TCP listening endpoint: accepts connections on all local IPv4 addresses and names each by
// its peer's address (PeerAddress). Socket work runs on the network thread; events run on the GUI
// thread, in the order they happened. Create, open, close and destroy it on the GUI thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/PeerAddress.h"
#include "session/EndpointLifecycle.h"
#include "session/LanTypes.h"

namespace zorvi {

class GuiThread;
class NetworkService;
class StreamConnection;
class WriteStarts;

// Called on the GUI thread, in order of arrival, one at a time (possibly nested inside a handler
// that pumps the GUI thread while it waits).
class LanServerEvents {
 public:
  virtual ~LanServerEvents() = default;
  // The connection is in the table: send to `client` works from now on.
  virtual void clientEntered(const PeerAddress& client) = 0;
  // Bytes exactly as read; message boundaries are not kept.
  virtual void dataArrived(const PeerAddress& client, const std::string& bytes) = 0;
  // The peer closed (or the connection failed); `client` is already out of the table.
  virtual void clientLeft(const PeerAddress& client) = 0;
};

class LanServer {
 public:
  // `network`, `gui` and `events` must outlive the server.
  LanServer(NetworkService& network, GuiThread& gui, LanServerEvents& events);
  ~LanServer();  // closes

  LanServer(const LanServer&) = delete;
  LanServer& operator=(const LanServer&) = delete;

  // Binds `port` on all local IPv4 addresses and listens with the system's maximum backlog (port 0:
  // any free port). When the port is taken (another instance runs) the server stays closed and the
  // result carries the system's reason; nothing is shown. Opening an open server changes nothing.
  OpenResult open(std::uint16_t port = PORT_LAN);

  // Stops listening and closes every connection. No event follows, not even ones already queued.
  void close();

  bool isOpen() const { return port() != 0; }
  // The bound port; 0 while closed.
  std::uint16_t port() const;

  // Any thread except the network thread. Queues `text` whole on the connection of `client` (see
  // StreamConnection: bounded queue, optional wait for room in whole seconds). False, with nothing
  // written, when no open connection has that peer. Zero bytes to an open one: true.
  bool send(const PeerAddress& client, std::string_view text, std::optional<int> waitSeconds = {});

  // Any thread except the network thread. Queues `text` whole on the connection of `client`
  // unless it already holds `behindBytes` unwritten (as sent: sealed in a keyed room); never waits,
  // never logs a refusal. Ended when no ready connection has that peer.
  SendOffer offer(const PeerAddress& client, std::string_view text, std::size_t behindBytes);

  // While one exists, the connections' writes that sends start wait, and start together when it
  // goes: one event sent to every machine wakes the network thread once. Any thread.
  class WriteBatch {
   public:
    explicit WriteBatch(std::shared_ptr<WriteStarts> starts);
    ~WriteBatch();
    WriteBatch(WriteBatch&& other) noexcept = default;
    WriteBatch& operator=(WriteBatch&&) = delete;
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

   private:
    std::shared_ptr<WriteStarts> starts_;  // empty once moved from
  };
  // Nothing while the server is closed.
  std::optional<WriteBatch> batchWrites();

  // Closes the connection of `client`, as if its peer had: clientLeft follows, unless the server
  // closes first. Nothing when no connection has that peer.
  void disconnect(const PeerAddress& client);

 private:
  struct Listening;

  // The connection of `client` while the server is open; nothing otherwise.
  std::shared_ptr<StreamConnection> connectionOf(const PeerAddress& client) const;

  NetworkService& network_;
  LanServerEvents& events_;
  EndpointLifecycle<Listening> lifecycle_;
};

}  // namespace zorvi
