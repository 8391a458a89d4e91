#pragma once
// The UDP endpoint: bound to one port on all local IPv4 addresses, with broadcast sends allowed so
// subnet broadcasts leave the machine. Receiving runs on the network thread; each datagram arrives
// as an event on the GUI thread. Receiving pauses while the GUI thread has READ_BACKLOG_LIMIT bytes
// of datagrams still to handle; the system drops what arrives meanwhile beyond its own buffer.
// Create, open, close and destroy it on the GUI thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "session/EndpointLifecycle.h"
#include "session/LanTypes.h"

namespace zorvi {

class GuiThread;
class NetworkService;

// Called on the GUI thread, in order of arrival, one at a time.
class LanDatagramEvents {
 public:
  virtual ~LanDatagramEvents() = default;
  // One datagram of at least one byte, exactly as received. The sender is not reported.
  virtual void datagramArrived(const std::string& bytes) = 0;
};

class LanDatagram {
 public:
  // `network`, `gui` and `events` must outlive the endpoint.
  LanDatagram(NetworkService& network, GuiThread& gui, LanDatagramEvents& events);
  ~LanDatagram();  // closes

  LanDatagram(const LanDatagram&) = delete;
  LanDatagram& operator=(const LanDatagram&) = delete;

  // Binds `port` (0: any free port) without address reuse, so while another instance holds the
  // port this one stays closed and the result carries the system's reason; nothing is shown.
  // Opening an open endpoint changes nothing.
  OpenResult open(std::uint16_t port = PORT_LAN);

  // Stops receiving and closes the socket. No event follows, not even ones already queued.
  void close();

  bool isOpen() const { return port() != 0; }
  // The bound port; 0 while closed.
  std::uint16_t port() const;

  // Any thread except the network thread; blocks while a host name is looked up. Sends `text` as
  // one datagram to `address` (dotted IPv4 text, else a host name) and `port`. False when closed,
  // when the name does not resolve, when the system refuses the datagram or, in a keyed room, when
  // it cannot be sealed (the platform fails, or the text is over the seal's size bound).
  bool send(const std::string& address, std::uint16_t port, std::string_view text);
  // The same for every address of `addresses`, with one datagram made (in a keyed room: sealed)
  // for all of them. The number of addresses it was sent to; those that do not resolve are skipped.
  std::size_t sendToEach(const std::vector<std::string>& addresses, std::uint16_t port, std::string_view text);

 private:
  struct Bound;

  NetworkService& network_;
  LanDatagramEvents& events_;
  EndpointLifecycle<Bound> lifecycle_;
};

}  // namespace zorvi
