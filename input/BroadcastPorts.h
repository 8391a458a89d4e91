#pragma once
// What the broadcast thread needs from the rest of the program. Both are called on the broadcast
// thread while the GUI thread keeps changing the list and the connections, so implementations
// must be safe from any thread.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "protocol/PeerAddress.h"

namespace zorvi {

// The machines that are to receive input.
class BroadcastTargets {
 public:
  virtual ~BroadcastTargets() = default;
  // The connections of the ticked rows of the client list, in row order, as the list stood at one
  // moment.
  virtual std::vector<PeerAddress> tickedPeers() = 0;
  // The machine could not keep up and gets no more events: its row is to be unticked, so the
  // operator sees it is out of control. `reason` is English, for the diagnostic log.
  virtual void takeOutOfControl(const PeerAddress& peer, std::string_view reason) = 0;
};

// The way out to one machine.
class InputSender {
 public:
  virtual ~InputSender() = default;
  // Queues the whole message for the connection of `peer`, or nothing, and returns at once: it must
  // never wait for the network, so a slow or gone machine cannot hold up the others. False when
  // there is no such connection or its queue is full.
  virtual bool send(const PeerAddress& peer, std::string_view message) = 0;
  // The bytes queued on the connection of `peer` and not yet written; nothing when there is no
  // such connection.
  virtual std::optional<std::size_t> queuedBytes(const PeerAddress& peer) = 0;
};

}  // namespace zorvi
