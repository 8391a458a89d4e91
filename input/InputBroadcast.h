#pragma once
// Carries input events from the hook to the ticked machines. One long-lived sending thread takes
// the events in the order they were handed over and, for each, makes one pass over the ticked
// machines, queueing the enveloped Input message on each connection. So the hook never waits,
// every machine gets the events in the order they happened, and since queueing never waits a slow
// or gone machine never delays the others.
//
// No key or button event is ever dropped. A machine whose connection already holds
// `BroadcastLimits::behindBytes` not yet written has fallen behind: its events wait in its own lane
// (MachineLane), pointer moves merged, and leave in order as its connection takes them. The sends of
// one pass start their writes together (InputSender::passBegins/passEnds). One whose
// oldest event has waited `takeOutAfter` is taken out of control (BroadcastTargets leaves it out of
// the ticked rows and unticks its row; the log says why) and is sent the releases of whatever it was
// left holding. When control ends every machine
// is sent the releases of what it holds. The sending thread runs one step below normal priority,
// so that waking it never preempts the GUI thread in the middle of the hook events.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "input/BroadcastPorts.h"
#include "input/CapturePorts.h"
#include "input/MachineLane.h"

namespace zorvi {

struct BroadcastLimits {
  // Unwritten bytes on a connection that mark its machine as behind: about 100 keyed events, a
  // tenth of a second of a fast mouse.
  std::size_t behindBytes = std::size_t{64} << 10;
  // How long a machine may keep an event waiting before it leaves control.
  std::chrono::milliseconds takeOutAfter{2000};
  // How often a machine that is behind is offered its waiting events again.
  std::chrono::milliseconds retryInterval{5};
};

class InputBroadcast final : public Broadcaster {
 public:
  // Starts the sending thread. `targets` and `sender` must outlive this object.
  InputBroadcast(BroadcastTargets& targets, InputSender& sender, BroadcastLimits limits = {});
  // Ends the pass in progress before its next send, drops the events still waiting and joins.
  ~InputBroadcast() override;

  InputBroadcast(const InputBroadcast&) = delete;
  InputBroadcast& operator=(const InputBroadcast&) = delete;

  // GUI thread. Queues the event and wakes the sending thread; never blocks on the network. A
  // pointer move right behind a move the sending thread has not started takes its place: when the
  // thread has fallen behind, the newest position is all a move has to say.
  void broadcast(InputEvent event, InputEventKind kind) override;
  // GUI thread. Stops the pass of the most recently queued event before its next send, whether
  // that pass has started or not.
  void stopCurrentPass() override;
  // GUI thread. Queues the releases of everything each machine holds, behind the events queued.
  void releaseHeld() override;

 private:
  struct Pass {
    std::uint64_t sequence = 0;  // 0 for the releases, which no stop reaches
    InputEvent event;
    InputEventKind kind = InputEventKind::KeyOrButton;
    bool releases = false;
  };

  struct Machine {
    MachineLane lane;
    std::uint64_t tickedInPass = 0;  // the last event pass that found its row ticked
  };

  void run();
  void sendPass(const Pass& pass);
  void sendWaiting();
  bool anyWaiting() const;
  // Forgets the machines that are unticked and owe nothing.
  void forgetUntickedMachines();
  bool passStopped(std::uint64_t sequence) const;

  BroadcastTargets& targets_;
  InputSender& sender_;
  const BroadcastLimits limits_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Pass> queue_;
  bool closing_ = false;
  std::uint64_t lastSequence_ = 0;

  // Sending thread only.
  std::map<PeerAddress, Machine> machines_;
  std::uint64_t eventPasses_ = 0;

  std::atomic<std::uint64_t> stoppedSequence_{0};
  std::atomic<bool> closingNow_{false};
  std::thread thread_;  // last: started once everything above exists
};

}  // namespace zorvi
