#include "console/ClientListBridges.h"

#include <algorithm>

#include "platform/Log.h"

namespace zorvi {

std::vector<PeerAddress> TickedRowTargets::tickedPeers() {
  std::vector<PeerAddress> peers;
  // Held for the whole loop: the GUI thread may publish a new snapshot meanwhile, and the old rows
  // must live until this thread is done with them.
  const ClientList::Snapshot rows = clients_.snapshot();
  const std::lock_guard lock(leavingMutex_);
  for (const ClientRow& row : *rows) {
    if (row.ticked && std::find(leaving_.begin(), leaving_.end(), row.peer) == leaving_.end()) {
      peers.push_back(row.peer);
    }
  }
  return peers;
}

Handover ServerInputSender::offer(const PeerAddress& peer, std::string_view message, std::size_t behindBytes) {
  switch (server_.offer(peer, message, behindBytes)) {
    case SendOffer::Queued: return Handover::Queued;
    case SendOffer::Behind: return Handover::Behind;
    case SendOffer::Ended: break;
  }
  return Handover::Gone;
}

void ServerInputSender::passBegins() {
  batch_.reset();
  if (std::optional<LanServer::WriteBatch> batch = server_.batchWrites()) {
    batch_.emplace(std::move(*batch));
  }
}

void TickedRowTargets::takeOutOfControl(const PeerAddress& peer, std::string_view reason) {
  logEvent("input", peer.text() + " is taken out of control: " + std::string(reason));
  {
    const std::lock_guard lock(leavingMutex_);
    leaving_.push_back(peer);
  }
  const bool posted = gui_.post([this, peer, present = present_] {
    if (!*present) {
      return;
    }
    for (std::size_t row = 0; row < clients_.rowCount(); ++row) {
      if (clients_.row(row).peer == peer) {
        clients_.setTicked(row, false);
        break;
      }
    }
    const std::lock_guard lock(leavingMutex_);
    leaving_.erase(std::find(leaving_.begin(), leaving_.end(), peer));
  });
  if (!posted) {
    // No GUI thread to untick the row: the machine stays in the ticked rows.
    const std::lock_guard lock(leavingMutex_);
    leaving_.erase(std::find(leaving_.begin(), leaving_.end(), peer));
  }
}

}  // namespace zorvi
