#include "session/KeyedRoom.h"

#include "diagnostics/Diagnostics.h"

namespace zorvi {

void KeyedRoom::refuseConnection(std::string_view peer, std::string_view reason) {
  const std::uint64_t count = ++refusedConnections_;
  logEvent("room key", "refused the connection with " + std::string(peer) + ": " + std::string(reason) + " (" +
                           std::to_string(count) + " connections refused so far)");
}

void KeyedRoom::refuseDatagram(std::string_view reason) {
  const std::uint64_t count = ++refusedDatagrams_;
  logEvent("room key", "ignored a datagram: " + std::string(reason) + " (" + std::to_string(count) +
                           " datagrams ignored so far)");
}

}  // namespace zorvi
