#include "input/InputBroadcast.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <condition_variable>
#include <map>
#include <mutex>
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "input/InputCapture.h"
#include "protocol/Markers.h"
#include "protocol/MessageCodec.h"
#include "tests/input/InputFakes.h"

namespace zorvi {
namespace {

using namespace std::chrono_literals;

constexpr auto PATIENCE = 10s;  // bound on every wait for the sending thread

// The client list as the broadcast thread sees it: rows changed by the test (the GUI thread),
// read whole under a lock from the sending thread.
class FakeTargets final : public BroadcastTargets {
 public:
  void addRow(PeerAddress peer, bool ticked) {
    std::lock_guard lock(mutex_);
    rows_.emplace_back(peer, ticked);
  }
  void setTicked(std::size_t index, bool ticked) {
    std::lock_guard lock(mutex_);
    rows_.at(index).second = ticked;
  }
  std::vector<PeerAddress> tickedPeers() override {
    std::lock_guard lock(mutex_);
    std::vector<PeerAddress> peers;
    for (const auto& [peer, ticked] : rows_) {
      if (ticked) {
        peers.push_back(peer);
      }
    }
    return peers;
  }
  // As the program does: the row is unticked (here at once).
  void takeOutOfControl(const PeerAddress& peer, std::string_view) override {
    std::lock_guard lock(mutex_);
    takenOut_.push_back(peer);
    for (auto& [rowPeer, ticked] : rows_) {
      if (rowPeer == peer) {
        ticked = false;
      }
    }
  }
  std::vector<PeerAddress> takenOut() {
    std::lock_guard lock(mutex_);
    return takenOut_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<PeerAddress, bool>> rows_;
  std::vector<PeerAddress> takenOut_;
};

// Records what each connection was given, by its text. It can hold the sending thread inside one chosen send
// until the test lets it go, which is how a pass is caught between two rows.
class RecordingSender final : public InputSender {
 public:
  Handover offer(const PeerAddress& peer, std::string_view message, std::size_t) override {
    std::unique_lock lock(mutex_);
    ++sends_;
    if (holdAtSend_ == sends_) {
      held_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return !held_; });
    }
    if (peer == gone_) {
      return Handover::Gone;
    }
    if (behind_.count(peer) > 0) {
      return Handover::Behind;
    }
    received_[peer.text()].push_back(keyStateOf(message));
    changed_.notify_all();
    return Handover::Queued;
  }
  void passBegins() override {}
  void passEnds() override {}

  // The next send numbered `sendNumber` (counting from 1 over all sends) waits for letGo().
  void holdAt(int sendNumber) {
    std::lock_guard lock(mutex_);
    holdAtSend_ = sendNumber;
  }
  bool waitUntilHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, PATIENCE, [this] { return held_; });
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    held_ = false;
    holdAtSend_ = 0;
    changed_.notify_all();
  }
  void setGone(PeerAddress peer) {
    std::lock_guard lock(mutex_);
    gone_ = peer;
  }
  // A machine that has stopped reading: its connection reports its queue as full, and takes nothing.
  void setBehind(PeerAddress peer, bool behind) {
    std::lock_guard lock(mutex_);
    if (behind) {
      behind_.insert(peer);
    } else {
      behind_.erase(peer);
    }
  }
  // Waits until the peer of text `peer` has received `count` events.
  bool waitForCount(const std::string& peer, std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, PATIENCE, [&] { return received_[peer].size() >= count; });
  }
  // Waits until the peer of text `peer` has received the event whose key state is `keyState`.
  bool waitFor(const std::string& peer, const std::string& keyState) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, PATIENCE, [&] {
      const auto& got = received_[peer];
      return std::find(got.begin(), got.end(), keyState) != got.end();
    });
  }
  std::map<std::string, std::vector<std::string>> received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  // The key state of a complete enveloped Input message; the test marks events by it.
  static std::string keyStateOf(std::string_view message) {
    const std::optional<TextMessage> parsed = MessageCodec::parseTextMessage(message);
    if (!parsed || parsed->body.rfind(MARK_KIND_INPUT, 0) != 0) {
      return "<not an Input message>";
    }
    const std::optional<InputEvent> event =
        readInputPayload(std::string_view(parsed->body).substr(MARK_KIND_INPUT.size()));
    return event ? event->keyState : "<bad payload>";
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  int sends_ = 0;
  int holdAtSend_ = 0;
  bool held_ = false;
  PeerAddress gone_;
  std::set<PeerAddress> behind_;
  std::map<std::string, std::vector<std::string>> received_;
};

InputEvent marked(const std::string& mark) { return InputEvent{0.25f, 0.75f, mark}; }

class Broadcast : public ::testing::Test {
 protected:
  void SetUp() override {
    targets.addRow(PeerAddress{0x0A000001, 50001}, true);  // 10.0.0.1:50001
    targets.addRow(PeerAddress{0x0A000002, 50002}, true);
    targets.addRow(PeerAddress{0x0A000003, 50003}, true);
  }
  FakeTargets targets;
  RecordingSender sender;
};

TEST_F(Broadcast, SendsOneCompleteInputMessageToEachTickedMachine) {
  targets.setTicked(1, false);
  {
    InputBroadcast broadcast(targets, sender);
    broadcast.broadcast(InputEvent{1000.0f / 1920.0f, 0.5f, "键盘 A键   按下"}, InputEventKind::KeyOrButton);
    ASSERT_TRUE(sender.waitFor("10.0.0.3:50003", "键盘 A键   按下"));
  }
  const auto received = sender.received();
  EXPECT_EQ(received.count("10.0.0.2:50002"), 0u);
  EXPECT_EQ(received.at("10.0.0.1:50001"), std::vector<std::string>{"键盘 A键   按下"});
  EXPECT_EQ(received.at("10.0.0.3:50003"), std::vector<std::string>{"键盘 A键   按下"});
}

TEST_F(Broadcast, EachMachineGetsEveryEventInTheOrderTheyHappened) {
  // Events keep coming while passes run and ticks change; a machine that is gone does not hold
  // up the rest. Every machine's events must come in increasing order, and the always-ticked
  // machines must get all of them.
  constexpr int EVENTS = 2000;
  sender.setGone(PeerAddress{0x0A000002, 50002});
  InputBroadcast broadcast(targets, sender);
  for (int i = 0; i < EVENTS; ++i) {
    broadcast.broadcast(marked(std::to_string(i)), InputEventKind::KeyOrButton);
    if (i % 7 == 0) {
      targets.setTicked(1, i % 2 == 0);
    }
  }
  ASSERT_TRUE(sender.waitFor("10.0.0.3:50003", std::to_string(EVENTS - 1)));
  ASSERT_TRUE(sender.waitFor("10.0.0.1:50001", std::to_string(EVENTS - 1)));
  for (const auto& [peer, marks] : sender.received()) {
    for (std::size_t i = 1; i < marks.size(); ++i) {
      ASSERT_LT(std::stoi(marks[i - 1]), std::stoi(marks[i])) << peer << " at " << i;
    }
  }
  EXPECT_EQ(sender.received().at("10.0.0.1:50001").size(), static_cast<std::size_t>(EVENTS));
  EXPECT_EQ(sender.received().at("10.0.0.3:50003").size(), static_cast<std::size_t>(EVENTS));
}

TEST_F(Broadcast, ReleaseStopsThePassBetweenRows) {
  fakes::CaptureRig rig;  // only its view, screen, screenshot and GUI thread
  InputBroadcast broadcast(targets, sender);
  InputCapture capture(InputCapturePorts{rig.desktop, rig.view, rig.screenshot, rig.gui, broadcast});
  capture.startControl();

  sender.holdAt(1);
  capture.onHookEvent({0x100, 65});
  ASSERT_TRUE(sender.waitUntilHeld());  // inside the send to the first row
  capture.releaseControl();
  sender.letGo();

  // A later event shows the stopped pass is over and nothing of it went further.
  capture.startControl();
  capture.onHookEvent({0x101, 65});
  ASSERT_TRUE(sender.waitFor("10.0.0.3:50003", "键盘 A键   放开"));
  const auto received = sender.received();
  // The first row was given the press, so the end of control released it there.
  EXPECT_EQ(received.at("10.0.0.1:50001"),
            (std::vector<std::string>{"键盘 A键   按下", "键盘 A键   放开", "键盘 A键   放开"}));
  EXPECT_EQ(received.at("10.0.0.2:50002"), std::vector<std::string>{"键盘 A键   放开"});
  EXPECT_EQ(received.at("10.0.0.3:50003"), std::vector<std::string>{"键盘 A键   放开"});
}

TEST_F(Broadcast, StopReachesTheLatestEventEvenBeforeItsPassStartsAndSparesEarlierOnes) {
  InputBroadcast broadcast(targets, sender);
  sender.holdAt(1);
  broadcast.broadcast(marked("first"), InputEventKind::KeyOrButton);
  ASSERT_TRUE(sender.waitUntilHeld());
  broadcast.broadcast(marked("second"), InputEventKind::KeyOrButton);
  broadcast.broadcast(marked("latest"), InputEventKind::KeyOrButton);
  broadcast.stopCurrentPass();
  sender.letGo();
  broadcast.broadcast(marked("after"), InputEventKind::KeyOrButton);
  ASSERT_TRUE(sender.waitFor("10.0.0.3:50003", "after"));
  for (const auto& [peer, marks] : sender.received()) {
    EXPECT_EQ(marks, (std::vector<std::string>{"first", "second", "after"})) << peer;
  }
}

TEST_F(Broadcast, MovesWaitingForTheSendingThreadMergeButKeysNeverDo) {
  InputBroadcast broadcast(targets, sender);
  sender.holdAt(1);
  broadcast.broadcast(marked("1"), InputEventKind::KeyOrButton);
  ASSERT_TRUE(sender.waitUntilHeld());  // "1" is out of the queue, in its pass
  broadcast.broadcast(marked("move 2"), InputEventKind::PointerMove);
  broadcast.broadcast(marked("move 3"), InputEventKind::PointerMove);
  broadcast.broadcast(marked("move 4"), InputEventKind::PointerMove);  // takes the place of "move 2", then "move 3"
  broadcast.broadcast(marked("key 5"), InputEventKind::KeyOrButton);
  broadcast.broadcast(marked("key 6"), InputEventKind::KeyOrButton);
  broadcast.broadcast(marked("move 7"), InputEventKind::PointerMove);
  sender.letGo();
  ASSERT_TRUE(sender.waitFor("10.0.0.3:50003", "move 7"));
  EXPECT_EQ(sender.received().at("10.0.0.2:50002"),
            (std::vector<std::string>{"1", "move 4", "key 5", "key 6", "move 7"}));
}

// A machine that has stopped reading while keys are typed with Shift held and the pointer moves.
class BehindMachine : public Broadcast {
 protected:
  static constexpr const char* SLOW = "10.0.0.2:50002";
  const PeerAddress slow{0x0A000002, 50002};

  void type(InputBroadcast& broadcast, const std::vector<std::pair<std::string, InputEventKind>>& events) {
    for (const auto& [keyState, kind] : events) {
      broadcast.broadcast(InputEvent{0.5f, 0.5f, keyState}, kind);
    }
  }
};

constexpr auto KEY = InputEventKind::KeyOrButton;
constexpr auto MOVE = InputEventKind::PointerMove;

TEST_F(BehindMachine, GetsEveryKeyInOrderWithItsMovesMergedOnceItReadsAgain) {
  InputBroadcast broadcast(targets, sender);
  type(broadcast, {{"键盘 Shift键   按下", KEY}});
  ASSERT_TRUE(sender.waitForCount(SLOW, 1));
  sender.setBehind(slow, true);
  type(broadcast, {{"键盘 A键   按下", KEY},
                   {"键盘 A键   按下", MOVE},
                   {"键盘 A键   按下", MOVE},
                   {"键盘 A键   放开", KEY},
                   {"键盘 A键   放开", MOVE},
                   {"键盘 A键   放开", MOVE},
                   {"键盘 A键   放开", MOVE},
                   {"键盘 Shift键   放开", KEY}});
  ASSERT_TRUE(sender.waitFor("10.0.0.1:50001", "键盘 Shift键   放开"));
  sender.setBehind(slow, false);
  ASSERT_TRUE(sender.waitForCount(SLOW, 6));
  EXPECT_EQ(sender.received().at(SLOW),
            (std::vector<std::string>{"键盘 Shift键   按下", "键盘 A键   按下", "键盘 A键   按下", "键盘 A键   放开",
                                      "键盘 A键   放开", "键盘 Shift键   放开"}));
  EXPECT_TRUE(targets.takenOut().empty());
}

TEST_F(BehindMachine, ThatStaysBehindLeavesControlAndIsReleasedOfWhatItHolds) {
  BroadcastLimits limits;
  limits.takeOutAfter = 50ms;
  InputBroadcast broadcast(targets, sender, limits);
  type(broadcast, {{"键盘 Shift键   按下", KEY}, {"鼠标 左键按下", KEY}});
  ASSERT_TRUE(sender.waitForCount(SLOW, 2));
  sender.setBehind(slow, true);
  type(broadcast, {{"键盘 A键   按下", KEY}, {"键盘 A键   放开", KEY}});
  // Events keep coming; one of them finds the machine waiting too long.
  for (int i = 0; i < 400 && targets.takenOut().empty(); ++i) {
    type(broadcast, {{"鼠标 左键按下", MOVE}});
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(targets.takenOut(), std::vector<PeerAddress>{slow});
  type(broadcast, {{"键盘 B键   按下", KEY}});
  ASSERT_TRUE(sender.waitFor("10.0.0.3:50003", "键盘 B键   按下"));

  sender.setBehind(slow, false);
  ASSERT_TRUE(sender.waitForCount(SLOW, 4));
  // What it was given, then the releases of what that left down, the last pressed first; none of
  // the events it could not take.
  EXPECT_EQ(sender.received().at(SLOW), (std::vector<std::string>{"键盘 Shift键   按下", "鼠标 左键按下",
                                                                   "鼠标 左键放开", "键盘 Shift键   放开"}));

  // Ticked again by the operator, it gets new events.
  targets.setTicked(1, true);
  type(broadcast, {{"键盘 C键   按下", KEY}});
  ASSERT_TRUE(sender.waitFor(SLOW, "键盘 C键   按下"));
  EXPECT_EQ(targets.takenOut().size(), 1u);
}

TEST_F(BehindMachine, EndOfControlReleasesWhatEachMachineHoldsIncludingF10) {
  InputBroadcast broadcast(targets, sender);
  fakes::CaptureRig rig;  // only its view, screen, screenshot and GUI thread
  InputCapture capture(InputCapturePorts{rig.desktop, rig.view, rig.screenshot, rig.gui, broadcast});
  capture.startControl();
  capture.onHookEvent({0x100, 160});  // left Shift
  capture.onHookEvent({0x201, 0, ScreenPoint{1, 1}});
  ASSERT_TRUE(sender.waitForCount(SLOW, 2));
  sender.setBehind(slow, true);
  capture.onHookEvent({0x100, 65});
  capture.onHookEvent({0x104, 121});  // F10: broadcast, then control ends
  ASSERT_FALSE(capture.controlOn());
  // F10's own pass may have been stopped before some rows; where its press went, its release follows.
  const auto expectedFor = [&](const std::string& peer) {
    const auto got = sender.received().at(peer);
    const bool gotF10 = std::find(got.begin(), got.end(), "键盘 F10键   按下") != got.end();
    std::vector<std::string> expected = {"键盘 左Shift键   按下", "鼠标 左键按下", "键盘 A键   按下"};
    if (gotF10) {
      expected.insert(expected.end(), {"键盘 F10键   按下", "键盘 F10键   放开"});
    }
    expected.insert(expected.end(), {"键盘 A键   放开", "鼠标 左键放开", "键盘 左Shift键   放开"});
    return expected;
  };
  ASSERT_TRUE(sender.waitFor("10.0.0.1:50001", "键盘 左Shift键   放开"));
  EXPECT_EQ(sender.received().at("10.0.0.1:50001"), expectedFor("10.0.0.1:50001"));
  sender.setBehind(slow, false);
  ASSERT_TRUE(sender.waitFor(SLOW, "键盘 左Shift键   放开"));
  EXPECT_EQ(sender.received().at(SLOW), expectedFor(SLOW));
}

}  // namespace
}  // namespace zorvi
