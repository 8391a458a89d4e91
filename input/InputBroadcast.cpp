#include "input/InputBroadcast.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "input/ThreadPriority.h"
#include "protocol/MessageCodec.h"

namespace zorvi {
namespace {

std::string inputMessage(const InputEvent& event) { return MessageCodec::wrap(inputBody(event)); }

}  // namespace

InputBroadcast::InputBroadcast(BroadcastTargets& targets, InputSender& sender, BroadcastLimits limits)
    : targets_(targets), sender_(sender), limits_(limits), thread_([this] { run(); }) {}

InputBroadcast::~InputBroadcast() {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  closingNow_.store(true, std::memory_order_release);
  wake_.notify_one();
  thread_.join();
}

void InputBroadcast::broadcast(InputEvent event, InputEventKind kind) {
  {
    std::lock_guard lock(mutex_);
    Pass* last = queue_.empty() ? nullptr : &queue_.back();
    if (queue_.size() >= limits_.queueCapacity && kind == InputEventKind::PointerMove && last != nullptr &&
        !last->releases && last->kind == InputEventKind::PointerMove) {
      // The sending thread is starved: the newest position is all a move has to say.
      last->event = std::move(event);
      last->sequence = ++lastSequence_;
      return;
    }
    queue_.push_back(Pass{++lastSequence_, std::move(event), kind, false});
  }
  wake_.notify_one();
}

void InputBroadcast::stopCurrentPass() {
  std::lock_guard lock(mutex_);
  stoppedSequence_.store(lastSequence_, std::memory_order_release);
}

void InputBroadcast::releaseHeld() {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(Pass{0, InputEvent{}, InputEventKind::KeyOrButton, true});
  }
  wake_.notify_one();
}

void InputBroadcast::run() {
  runBelowNormalPriority();
  for (;;) {
    std::optional<Pass> pass;
    {
      std::unique_lock lock(mutex_);
      const auto due = [this] { return closing_ || !queue_.empty(); };
      if (anyWaiting()) {
        wake_.wait_for(lock, limits_.retryInterval, due);
      } else {
        wake_.wait(lock, due);
      }
      if (closing_) {
        return;
      }
      if (!queue_.empty()) {
        pass = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (pass) {
      sendPass(*pass);
    }
    sendWaiting();
  }
}

void InputBroadcast::sendPass(const Pass& pass) {
  const BroadcastClock::time_point now = BroadcastClock::now();
  if (pass.releases) {
    for (auto& [peer, machine] : machines_) {
      machine.lane.releaseEverything(now);
    }
    return;
  }
  ++eventPasses_;
  std::vector<std::pair<const PeerAddress*, MachineLane*>> ticked;
  for (const PeerAddress& peer : targets_.tickedPeers()) {
    auto& [address, machine] = *machines_.try_emplace(peer).first;
    machine.tickedInPass = eventPasses_;
    ticked.emplace_back(&address, &machine.lane);
  }
  forgetUntickedMachines();
  if (ticked.empty()) {
    return;
  }
  // One envelope per event: every machine gets the same bytes, stamped when the pass began.
  const std::string message = inputMessage(pass.event);
  for (const auto& [peer, lane] : ticked) {
    if (passStopped(pass.sequence)) {
      return;
    }
    if (lane->takenOut()) {
      continue;
    }
    if (lane->hasWaiting() || !sendNow(*peer, *lane, pass.event, message)) {
      // A machine that has gone is forgotten by sendWaiting.
      lane->wait(pass.event, pass.kind, now);
    }
  }
}

bool InputBroadcast::sendNow(const PeerAddress& peer, MachineLane& lane, const InputEvent& event,
                             const std::string& message) {
  const std::optional<std::size_t> queued = sender_.queuedBytes(peer);
  if (!queued || *queued >= limits_.behindBytes || !sender_.send(peer, message)) {
    return false;
  }
  lane.deliveredDirectly(event);
  return true;
}

void InputBroadcast::sendWaiting() {
  const BroadcastClock::time_point now = BroadcastClock::now();
  for (auto entry = machines_.begin(); entry != machines_.end();) {
    const PeerAddress& peer = entry->first;
    MachineLane& lane = entry->second.lane;
    bool gone = false;
    while (lane.hasWaiting() && !closingNow_.load(std::memory_order_acquire)) {
      const std::optional<std::size_t> queued = sender_.queuedBytes(peer);
      if (!queued) {
        gone = true;
        break;
      }
      if (*queued >= limits_.behindBytes || !sender_.send(peer, inputMessage(lane.nextWaiting()))) {
        break;
      }
      lane.deliveredNext();
    }
    if (gone) {
      entry = machines_.erase(entry);
      continue;
    }
    if (lane.hasWaiting() && !lane.takenOut() && now - lane.waitingSince() >= limits_.takeOutAfter) {
      lane.takeOut(now);
      targets_.takeOutOfControl(peer, "its connection took no input for " +
                                          std::to_string(limits_.takeOutAfter.count()) + " ms");
    }
    ++entry;
  }
}

bool InputBroadcast::anyWaiting() const {
  return std::any_of(machines_.begin(), machines_.end(),
                     [](const auto& entry) { return entry.second.lane.hasWaiting(); });
}

void InputBroadcast::forgetUntickedMachines() {
  for (auto entry = machines_.begin(); entry != machines_.end();) {
    Machine& machine = entry->second;
    if (machine.tickedInPass != eventPasses_) {
      machine.lane.backInRows();
      if (machine.lane.idle()) {
        entry = machines_.erase(entry);
        continue;
      }
    }
    ++entry;
  }
}

bool InputBroadcast::passStopped(std::uint64_t sequence) const {
  return stoppedSequence_.load(std::memory_order_acquire) == sequence || closingNow_.load(std::memory_order_acquire);
}

}  // namespace zorvi
