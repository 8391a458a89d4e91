#pragma once
// Everything one instance does on the network, in both roles: the three endpoints and the
// sessions built on them, with every endpoint event routed to the session that handles it. The
// main window owns one; tests run several in one process. GUI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "session/ClientList.h"
#include "session/ControlledSession.h"
#include "session/ControllerSession.h"
#include "session/LanClient.h"
#include "session/LanDatagram.h"
#include "session/LanDiscovery.h"
#include "session/LanServer.h"
#include "session/LanTypes.h"
#include "session/SessionPorts.h"

namespace zorvi {

// The ports of one instance: all PORT_LAN in the program. Tests that run several machines on one
// host give each its own.
struct LanPorts {
  std::uint16_t listen = PORT_LAN;    // LanServer
  std::uint16_t datagram = PORT_LAN;  // LanDatagram is bound here
  std::uint16_t sweep = PORT_LAN;     // scan datagrams go to this port
  std::uint16_t connect = PORT_LAN;   // an answer connects to the announcing machine here
};

// An endpoint that did not open: its protocol ("TCP" or "UDP"), its port and the system's reason.
struct EndpointFailure {
  std::string_view protocol;
  std::uint16_t port = 0;
  std::error_code reason;
};

inline constexpr std::string_view TEXT_ENDPOINTS_NOT_OPEN =
    "无法打开网络端口，程序退出（本机可能已有一个 Zorvi Sync 在运行）：";
inline constexpr std::string_view TEXT_PORT = " 端口 ";

// What the operator is told when endpoints did not open: TEXT_ENDPOINTS_NOT_OPEN, then a line per
// endpoint, "TCP 端口 18257：<reason>", each reason as `reasonText` gives it (in GBK).
std::string endpointFailureText(const std::vector<EndpointFailure>& failures,
                                const std::function<std::string(const std::error_code&)>& reasonText);

class LanMachine final : private LanServerEvents, private LanClientEvents, private LanDatagramEvents {
 public:
  LanMachine(NetworkService& network, GuiThread& gui, SessionView& view, LocalMachine& machine, ClientList& clients,
             LanPorts ports = {});

  // Learns this machine's addresses (a scan naming one is its own), then opens the listener and
  // the datagram endpoint; answers those that did not open (a second instance on the same machine
  // finds the ports taken), each also written to the log with its port and the system's reason.
  // The program then tells the operator and ends.
  std::vector<EndpointFailure> open();

  // `link` hears of every connection to a controller this machine makes and loses (the room
  // view's picture source follows it). Call before open; `link` must outlive this.
  void watchControllerLink(ControllerLinkEvents& link) { discovery_.watchControllerLink(link); }

  LanServer& server() { return server_; }
  LanClient& client() { return client_; }
  LanDatagram& datagram() { return datagram_; }
  ControllerSession& controller() { return controller_; }
  ControlledSession& controlled() { return controlled_; }
  LanDiscovery& discovery() { return discovery_; }

 private:
  void clientEntered(const PeerAddress& client) override;
  void dataArrived(const PeerAddress& client, const std::string& bytes) override;
  void clientLeft(const PeerAddress& client) override;
  void connectFinished(bool connected) override;
  void dataArrived(const std::string& bytes) override;
  void connectionClosed() override;
  void datagramArrived(const std::string& bytes) override;

  const LanPorts ports_;
  LanServer server_;
  LanClient client_;
  LanDatagram datagram_;
  ControlledSession controlled_;
  ControllerSession controller_;
  LanDiscovery discovery_;
};

}  // namespace zorvi
