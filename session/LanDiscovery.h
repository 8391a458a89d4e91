#pragma once
// Brings controller and controlled machines together without configuration. The scan button
// sweeps a scan datagram over every /24 subnet of the /16 network of each local address; a machine
// that receives one from another machine connects its LanClient back to the announced address and
// greets it. A disconnect datagram makes a machine drop its connection. A machine never answers a
// scan that names one of its own addresses. In a keyed room a machine with a connection up ignores
// scans that name the controller it is connected to, and moves to another controller only once the
// connection to it has proved the room key (LanClient). GUI thread only, apart from the sweep
// threads, which only send datagrams.

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "session/ControlledSession.h"
#include "session/LanClient.h"
#include "session/LanDatagram.h"
#include "session/SessionPorts.h"

namespace zorvi {

inline constexpr std::string_view TEXT_SCAN_PREFIX = "zorvi局域网扫描：";
inline constexpr std::string_view TEXT_SCAN_WORD = "zorvi局域网扫描";
inline constexpr std::string_view TEXT_SCAN_COLON = "：";
inline constexpr std::string_view TEXT_DISCONNECT = "zorvi断开服务器连接";
inline constexpr std::string_view TEXT_CONNECTED_TO_SERVER = "已连接服务器：";
inline constexpr std::string_view TEXT_NOT_ON_LAN = "本机器未加入局域网！";

inline constexpr int SWEEP_SUBNETS = 255;

class LanDiscovery {
 public:
  // `sweepPort` is where scan datagrams go and `connectPort` where answers connect; both are
  // PORT_LAN in the program (tests run several machines on one host).
  LanDiscovery(LanDatagram& datagram, LanClient& client, SessionView& view, LocalMachine& machine,
               ControlledSession& controlled, std::uint16_t sweepPort, std::uint16_t connectPort);
  // Waits for running sweeps (a few milliseconds each).
  ~LanDiscovery();

  LanDiscovery(const LanDiscovery&) = delete;
  LanDiscovery& operator=(const LanDiscovery&) = delete;

  // Looks up this machine's addresses (blocks while its host name is looked up), so that scans
  // naming them are known as its own from the start.
  void learnLocalAddresses();
  // The button "扫描局域网客户".
  void scanButton();
  void datagramArrived(std::string_view bytes);
  // The answer's connection is made (greet, show it) or failed (nothing changes).
  void connectFinished(bool connected);

  // From now on `link` hears of every connection to a controller made and ended. Before the
  // endpoints deliver anything; `link` must outlive this.
  void watchControllerLink(ControllerLinkEvents& link) { link_ = &link; }
  // The controller closed the connection.
  void controllerClosed();

  // This machine's addresses as learnLocalAddresses or the last scan found them.
  const std::vector<std::string>& localAddresses() const { return localAddresses_; }

 private:
  void joinSweeps();
  void linkLost();

  LanDatagram& datagram_;
  LanClient& client_;
  SessionView& view_;
  LocalMachine& machine_;
  ControlledSession& controlled_;
  const std::uint16_t sweepPort_;
  const std::uint16_t connectPort_;
  std::vector<std::string> localAddresses_;
  std::string answeredController_;  // the address the pending or current connection goes to
  std::string connectedController_;  // the address of the connection that is up; empty when none
  std::string shownConnection_;  // what this class last wrote into the connection label
  std::vector<std::thread> sweeps_;
  ControllerLinkEvents* link_ = nullptr;
  bool linked_ = false;  // `link_` was told of a connection and not yet of its end
};

// The scan datagram's destinations for one local address o1.o2.o3.o4: o1.o2.i.255 for i = 1..255.
// Empty when the address is not dotted text.
std::vector<std::string> sweepDestinations(std::string_view localAddress);

}  // namespace zorvi
