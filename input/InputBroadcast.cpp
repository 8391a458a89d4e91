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
    if (kind == InputEventKind::PointerMove && last != nullptr && !last->releases &&
        last->kind == InputEventKind::PointerMove) {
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
  sender_.passBegins();
  for (const auto& [peer, lane] : ticked) {
    if (passStopped(pass.sequence)) {
      break;
    }
    lane->backInRows();  // the targets leave a taken-out machine out until the operator ticks it again
    if (lane->hasWaiting() || sender_.offer(*peer, message, limits_.behindBytes) != Handover::Queued) {
      // A machine that has gone is forgotten by sendWaiting.
      lane->wait(pass.event, pass.kind, now);
    } else {
      lane->deliveredDirectly(pass.event);
    }
  }
  sender_.passEnds();
}

void InputBroadcast::sendWaiting() {
  if (!anyWaiting()) {
    return;
  }
  const BroadcastClock::time_point now = BroadcastClock::now();
  sender_.passBegins();
  for (auto entry = machines_.begin(); entry != machines_.end();) {
    const PeerAddress& peer = entry->first;
    MachineLane& lane = entry->second.lane;
    Handover handover = Handover::Queued;
    while (lane.hasWaiting() && !closingNow_.load(std::memory_order_acquire)) {
      handover = sender_.offer(peer, inputMessage(lane.nextWaiting()), limits_.behindBytes);
      if (handover != Handover::Queued) {
        break;
      }
      lane.deliveredNext();
    }
    if (handover == Handover::Gone) {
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
  sender_.passEnds();
}

bool InputBroadcast::anyWaiting() const {
  return std::any_of(machines_.begin(), machines_.end(),
                     [](const auto& entry) { return entry.second.lane.hasWaiting(); });
}

void InputBroadcast::forgetUntickedMachines() {
  for (auto entry = machines_.begin(); entry != machines_.end();) {
    if (entry->second.tickedInPass != eventPasses_ && entry->second.lane.idle()) {
      entry = machines_.erase(entry);
      continue;
    }
    ++entry;
  }
}

bool InputBroadcast::passStopped(std::uint64_t sequence) const {
  return stoppedSequence_.load(std::memory_order_acquire) == sequence || closingNow_.load(std::memory_order_acquire);
}

}  // namespace zorvi
