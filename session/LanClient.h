#pragma once
// The TCP connecting endpoint: at most one outgoing connection in use. Connecting never blocks the
// caller: the network thread resolves and connects, within CONNECT_BOUND, and the result arrives
// as an event. In a keyed room a connection that is up stays in use while the next one is made,
// until that one has proved the room key. Create, connect, disconnect and destroy it on the GUI
// thread.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/EndpointLifecycle.h"
#include "session/LanTypes.h"

namespace zorvi {

class GuiThread;
class NetworkService;

// Called on the GUI thread, in order of arrival, one at a time (possibly nested inside a handler
// that pumps the GUI thread while it waits). Only the latest connect reports.
class LanClientEvents {
 public:
  virtual ~LanClientEvents() = default;
  // The latest connect ended: connected, or refused, unreachable, not resolved or out of time.
  virtual void connectFinished(bool connected) = 0;
  // Bytes exactly as read; message boundaries are not kept.
  virtual void dataArrived(const std::string& bytes) = 0;
  // The peer closed the connection (or it failed). Not raised by disconnect or a new connect.
  virtual void connectionClosed() = 0;
};

class LanClient {
 public:
  static constexpr std::chrono::milliseconds CONNECT_BOUND{3000};

  // `network`, `gui` and `events` must outlive the client. Tests may shorten the connect bound.
  LanClient(NetworkService& network, GuiThread& gui, LanClientEvents& events,
            std::chrono::milliseconds connectBound = CONNECT_BOUND);
  ~LanClient();  // disconnects

  LanClient(const LanClient&) = delete;
  LanClient& operator=(const LanClient&) = delete;

  // Drops any pending connect and starts connecting to `host` (dotted IPv4 text or a host name)
  // on `port`. Returns at once; connectFinished follows. In an open room the connection in use is
  // dropped at once, without an event. In a keyed room it stays in use until the new connection has
  // proved the key: then it is closed (without an event) and connectFinished(true) follows; if the
  // new one fails, connectFinished(false) follows and the old one carries on.
  void connect(const std::string& host, std::uint16_t port = PORT_LAN);

  // Whether this is a keyed room's client (connect keeps the connection in use until the next is
  // proved).
  bool keyed() const;

  // Any thread except the network thread. Queues `text` whole, as LanServer::send does. False
  // when not connected (before connectFinished(true), after the close or disconnect).
  bool send(std::string_view text, std::optional<int> waitSeconds = {});

  // Closes the connection and abandons the pending connect. No event follows; the peer sees the
  // close. Harmless when idle.
  void disconnect();

 private:
  struct Attempt;

  // Each of the two slots' events, told to the client with the slot's index.
  class SlotEvents final : public LanClientEvents {
   public:
    SlotEvents(LanClient& client, std::size_t slot) : client_(client), slot_(slot) {}
    void connectFinished(bool connected) override { client_.slotConnectFinished(slot_, connected); }
    void dataArrived(const std::string& bytes) override { client_.slotDataArrived(slot_, bytes); }
    void connectionClosed() override { client_.slotConnectionClosed(slot_); }

   private:
    LanClient& client_;
    const std::size_t slot_;
  };

  void startIn(std::size_t slot, const std::string& host, std::uint16_t port);
  void slotConnectFinished(std::size_t slot, bool connected);
  void slotDataArrived(std::size_t slot, const std::string& bytes);
  void slotConnectionClosed(std::size_t slot);
  std::size_t otherSlot() const { return 1 - inUse_.load(); }

  NetworkService& network_;
  LanClientEvents& events_;
  const std::chrono::milliseconds connectBound_;
  std::array<SlotEvents, 2> slotEvents_;
  // The slot of the connection in use and, in a keyed room, the other one for the next connect
  // while a connection is up.
  std::array<EndpointLifecycle<Attempt>, 2> slots_;
  std::atomic<std::size_t> inUse_{0};  // changed on the GUI thread, read by senders on any thread
  bool up_ = false;  // the slot in use has a connection that is up
};

}  // namespace zorvi
