/*
 * Implements LanMachine. The constructor hands this object to each endpoint as its event handler
 * and then builds the sessions on those endpoints. open learns the local addresses before it opens
 * the listener and the datagram endpoint. Each endpoint event is then forwarded: server events go
 * to ControllerSession, data on the outgoing connection goes to ControlledSession, connect results
 * and datagrams go to LanDiscovery, and a closed outgoing connection goes to both.
 */
#include "session/LanMachine.h"

#include <string>

#include "platform/Log.h"

namespace zorvi {

// Members are built in declaration order, so each session receives endpoints and sessions that
// already exist. The casts pick the event interface each endpoint expects, because LanMachine
// inherits all three privately.
LanMachine::LanMachine(NetworkService& network, GuiThread& gui, SessionView& view, LocalMachine& machine,
                       ClientList& clients, LanPorts ports)
    : ports_(ports),
      server_(network, gui, static_cast<LanServerEvents&>(*this)),
      client_(network, gui, static_cast<LanClientEvents&>(*this)),
      datagram_(network, gui, static_cast<LanDatagramEvents&>(*this)),
      controlled_(client_, view, machine),
      controller_(server_, view, clients, controlled_),
      discovery_(datagram_, client_, view, machine, controlled_, ports.sweep, ports.connect) {}

// For example, {"UDP", 18257, reason} appends "\nUDP 端口 18257：" and then reasonText(reason). With
// no failures only the heading is returned.
std::string endpointFailureText(const std::vector<EndpointFailure>& failures,
                                const std::function<std::string(const std::error_code&)>& reasonText) {
  std::string text(TEXT_ENDPOINTS_NOT_OPEN);
  for (const EndpointFailure& failure : failures) {
    text += "\n";
    text += failure.protocol;
    text += TEXT_PORT;
    text += std::to_string(failure.port);
    text += "：";
    text += reasonText(failure.reason);
  }
  return text;
}

std::vector<EndpointFailure> LanMachine::open() {
  // Addresses come first, so once the datagram endpoint is bound a scan naming this machine is
  // already recognised as its own.
  discovery_.learnLocalAddresses();
  std::vector<EndpointFailure> failures;
  // Each endpoint is tried even when the other failed, so the result names every port that did not
  // open; an empty result means both opened.
  if (const OpenResult listening = server_.open(ports_.listen); !listening) {
    logEvent("session", "cannot listen on TCP port " + std::to_string(ports_.listen) +
                            ", so no machine can connect to this one: " + listening.failure.message());
    failures.push_back({"TCP", ports_.listen, listening.failure});
  }
  if (const OpenResult bound = datagram_.open(ports_.datagram); !bound) {
    logEvent("session", "cannot bind UDP port " + std::to_string(ports_.datagram) +
                            ", so no scan reaches this machine: " + bound.failure.message());
    failures.push_back({"UDP", ports_.datagram, bound.failure});
  }
  return failures;
}

void LanMachine::clientEntered(const PeerAddress& client) { controller_.clientEntered(client); }

void LanMachine::dataArrived(const PeerAddress& client, const std::string& bytes) {
  controller_.dataArrived(client, bytes);
}

void LanMachine::clientLeft(const PeerAddress& client) { controller_.clientLeft(client); }

// Discovery starts outgoing connections when it answers a scan, so their outcome goes back to it.
void LanMachine::connectFinished(bool connected) { discovery_.connectFinished(connected); }

void LanMachine::dataArrived(const std::string& bytes) { controlled_.dataArrived(bytes); }

// The end of the connection to the controller reaches both the controlled session and discovery,
// which tracks which controller is connected.
void LanMachine::connectionClosed() {
  controlled_.connectionClosed();
  discovery_.controllerClosed();
}

void LanMachine::datagramArrived(const std::string& bytes) { discovery_.datagramArrived(bytes); }

}  // namespace zorvi
