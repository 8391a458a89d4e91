#pragma once
// What the broadcast thread needs from the rest of the program. Both are called on the broadcast
// thread while the GUI thread keeps changing the list and the connections, so implementations
// must be safe from any thread.

#include <cstddef>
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
  // The machine could not keep up: its row is to be unticked, so the operator sees it is out of
  // control, and tickedPeers leaves it out from now on until the operator ticks it again.
  // `reason` is English, for the diagnostic log.
  virtual void takeOutOfControl(const PeerAddress& peer, std::string_view reason) = 0;
};

// What became of an event offered to a machine's connection.
enum class Handover {
  Queued,  // on its way
  Behind,  // the connection already holds enough not yet written: the event must wait
  Gone,    // there is no such connection
};

// The way out to the machines.
class InputSender {
 public:
  virtual ~InputSender() = default;
  // Queues the whole message for the connection of `peer` unless it already holds `behindBytes`
  // not yet written, and returns at once: it must never wait for the network, so a slow or gone
  // machine cannot hold up the others.
  virtual Handover offer(const PeerAddress& peer, std::string_view message, std::size_t behindBytes) = 0;
  // Around the sends of one pass: the connections may start writing together once it ends.
  virtual void passBegins() = 0;
  virtual void passEnds() = 0;
};

}  // namespace zorvi
