#include "console/ClientListBridges.h"

#include "platform/Log.h"

namespace zorvi {

std::vector<PeerAddress> TickedRowTargets::tickedPeers() {
  std::vector<PeerAddress> peers;
  for (const ClientRow& row : *clients_.snapshot()) {
    if (row.ticked) {
      peers.push_back(row.peer);
    }
  }
  return peers;
}

void TickedRowTargets::takeOutOfControl(const PeerAddress& peer, std::string_view reason) {
  logEvent("input", peer.text() + " is taken out of control: " + std::string(reason));
  gui_.post([this, peer, present = present_] {
    if (!*present) {
      return;
    }
    for (std::size_t row = 0; row < clients_.rowCount(); ++row) {
      if (clients_.row(row).peer == peer) {
        clients_.setTicked(row, false);
        return;
      }
    }
  });
}

}  // namespace zorvi
