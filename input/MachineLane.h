#pragma once
// One machine as the broadcast thread sees it: the events waiting for room on its connection, and
// the keys and buttons its replay holds down after what its connection has taken. Events wait here
// only while the machine has fallen behind; they leave in order, pointer moves merged (the newest
// position wins), keys and buttons never dropped. Broadcast thread only.

#include <chrono>
#include <deque>
#include <string>
#include <vector>

#include "input/CapturePorts.h"
#include "input/KeyNameTable.h"
#include "protocol/Payloads.h"

namespace zorvi {

using BroadcastClock = std::chrono::steady_clock;

// What a machine holds after a run of key-state texts, as its replay leaves it: a press text holds
// its key or button (again and again while it rides on pointer moves) until its release text.
class PressedKeys {
 public:
  void apply(std::string_view keyState);
  bool empty() const { return held_.empty(); }
  // The release texts of everything held, the last pressed first (a key before the modifier held
  // under it).
  std::vector<std::string> releaseTexts() const;

 private:
  std::vector<ReplayAction> held_;  // in the order pressed, presses only
};

class MachineLane {
 public:
  // The connection took `event` at once, with nothing waiting before it.
  void deliveredDirectly(const InputEvent& event);

  // `event` waits behind the ones already waiting; a pointer move right behind a waiting move
  // takes its place.
  void wait(InputEvent event, InputEventKind kind, BroadcastClock::time_point now);
  bool hasWaiting() const { return !waiting_.empty(); }
  const InputEvent& nextWaiting() const { return waiting_.front().event; }
  // When the oldest waiting event began to wait (a merged move keeps the time of the one it
  // replaced: the machine has been behind since then).
  BroadcastClock::time_point waitingSince() const { return waiting_.front().since; }
  // The connection took the next waiting event.
  void deliveredNext();

  // Control has ended: releases of everything the machine will hold once the waiting events are
  // in wait behind them.
  void releaseEverything(BroadcastClock::time_point now);
  // The machine could not keep up: the waiting events are given up, and in their place wait the
  // releases of what it was actually given, so it holds nothing once it reads again. They wait
  // without a bound; the bound applies again once the machine is back in the ticked rows.
  void takeOut(BroadcastClock::time_point now);
  bool takenOut() const { return takenOut_; }
  void backInRows() { takenOut_ = false; }

  // Nothing waits and nothing is held: the lane can go.
  bool idle() const { return waiting_.empty() && delivered_.empty(); }

 private:
  struct Waiting {
    InputEvent event;
    InputEventKind kind;
    BroadcastClock::time_point since;
  };

  void waitForReleases(const PressedKeys& pressed, BroadcastClock::time_point now);

  std::deque<Waiting> waiting_;
  PressedKeys delivered_;
  float lastHorizontal_ = 0.0f;  // where the machine's pointer was last sent, for the releases
  float lastVertical_ = 0.0f;
  bool takenOut_ = false;
};

}  // namespace zorvi
