#include "console/ClientListBridges.h"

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

}  // namespace zorvi
