// The controller broadcasts input to four ticked machines while one of them has stopped reading,
// five seconds at 1000 events a second. Every other machine receives every event in order. The
// stalled machine falls behind, is taken out of control within its bound (its row unticked) and
// costs the controller a bounded amount of memory; once it reads again it finds whole messages,
// in order and without a gap, up to the moment it fell behind, and once ticked again it receives
// new events at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/ClientListBridges.h"
#include "input/InputBroadcast.h"
#include "protocol/MessageKinds.h"
#include "protocol/Payloads.h"
#include "tests/reliability/ProcessFigures.h"
#include "tests/reliability/ReliabilityRoom.h"

namespace zorvi {
namespace {

using namespace test;
using Clock = std::chrono::steady_clock;

constexpr int PACED_EVENTS = 5000;     // 5 s at 1000 events/s
constexpr int MOST_EVENTS = 400000;    // the unpaced phase ends here at the latest
constexpr std::size_t KERNEL_BUFFERS = std::size_t{16} << 20;  // generous: both sockets' buffers

// The real sender, with the bytes of every message each machine's connection took recorded in order,
// and a count of the offers each refused.
class RecordingSender final : public InputSender {
 public:
  explicit RecordingSender(InputSender& inner) : inner_(inner) {}
  Handover offer(const PeerAddress& peer, std::string_view message, std::size_t behindBytes) override {
    const Handover handover = inner_.offer(peer, message, behindBytes);
    const std::lock_guard lock(mutex_);
    if (handover == Handover::Queued) {
      taken_[peer].push_back(message.size());
    } else {
      ++refused_[peer];
    }
    return handover;
  }
  void passBegins() override { inner_.passBegins(); }
  void passEnds() override { inner_.passEnds(); }
  std::vector<std::size_t> taken(const PeerAddress& peer) {
    const std::lock_guard lock(mutex_);
    return taken_[peer];
  }
  std::size_t takenCount(const PeerAddress& peer) {
    const std::lock_guard lock(mutex_);
    return taken_[peer].size();
  }
  std::size_t refused(const PeerAddress& peer) {
    const std::lock_guard lock(mutex_);
    return refused_[peer];
  }

 private:
  InputSender& inner_;
  std::mutex mutex_;
  std::map<PeerAddress, std::vector<std::size_t>> taken_;
  std::map<PeerAddress, std::size_t> refused_;
};

// A raw machine that reads everything on a thread of its own.
class ReadingPeer {
 public:
  explicit ReadingPeer(LoopbackPeer peer)
      : peer_(std::move(peer)), address_(peer_.address()), thread_([this](std::stop_token stop) {
          while (!stop.stop_requested() && !peer_.closedByOtherSide()) {
            std::string got = peer_.readUntil([](std::string_view bytes) { return !bytes.empty(); },
                                              std::chrono::milliseconds(20));
            const std::lock_guard lock(mutex_);
            bytes_ += got;
          }
        }) {}
  std::string bytes() {
    const std::lock_guard lock(mutex_);
    return bytes_;
  }
  PeerAddress address() const { return address_; }

 private:
  LoopbackPeer peer_;
  const PeerAddress address_;
  std::mutex mutex_;
  std::string bytes_;
  std::jthread thread_;
};

// The sequence numbers the Input bodies carry as their key states; -1 for any other body.
std::vector<int> sequenceOf(const std::vector<std::string>& bodies) {
  std::vector<int> sequence;
  for (const std::string& body : bodies) {
    const KindedBody kinded = recogniseOnControlled(body);
    const auto event = kinded.kind == MessageKind::Input ? readInputPayload(kinded.payload) : std::nullopt;
    sequence.push_back(event ? std::stoi(event->keyState) : -1);
  }
  return sequence;
}

std::vector<int> upTo(int count) {
  std::vector<int> numbers(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    numbers[static_cast<std::size_t>(i)] = i;
  }
  return numbers;
}

class StalledPeer : public testing::Test, public ReliabilityRoom {
 protected:
  std::optional<LoopbackPeer> listedPeer(const std::string& address, std::optional<int> receiveBuffer = {}) {
    auto peer = LoopbackPeer::connect(controller->lan.server().port(), address, receiveBuffer);
    EXPECT_TRUE(peer && peer->write(profileAnswer(address)));
    const std::size_t rows = controller->clients.rowCount();
    EXPECT_TRUE(pumpUntil([&] { return controller->clients.rowCount() == rows + 1; }));
    peer->readUntil([](std::string_view bytes) { return bytes.size() >= PROFILE_REQUEST_MESSAGE.size(); });
    return peer;
  }

  std::unique_ptr<TestMachine> controller = machine("controller");
};

TEST_F(StalledPeer, theOthersReceiveEverythingInOrderAndTheStalledOneLeavesControlHavingMissedNothing) {
  auto replaying = machine("replaying", controller->lan.server().port());
  replaying->lan.discovery().datagramArrived(scanFrom("127.0.0.1"));
  ASSERT_TRUE(pumpUntil([&] { return controller->clients.rowCount() == 1; }));
  ReadingPeer second(*listedPeer("127.0.0.2"));
  ReadingPeer third(*listedPeer("127.0.0.3"));
  auto stalled = listedPeer("127.0.0.9", 4096);
  ASSERT_TRUE(stalled);
  const PeerAddress stalledId = stalled->address();
  for (std::size_t row = 0; row < controller->clients.rowCount(); ++row) {
    controller->clients.setTicked(row, true);
  }
  replaying->local.log.clear();

  TickedRowTargets targets(controller->clients, gui);
  ServerInputSender serverSender(controller->lan.server());
  RecordingSender sender(serverSender);
  InputBroadcast broadcast(targets, sender);
  const auto eventNumber = [](int i) { return InputEvent{0.5f, 0.5f, std::to_string(i)}; };
  const std::size_t residentBefore = residentKiB();
  resetPeakResident();
  const auto stalledRow = [&] { return controller->clients.findAddress(stalledId.address); };

  // Paced like a hand on a mouse: one event a millisecond, each a key event (never merged).
  const auto start = Clock::now();
  int sent = 0;
  for (; sent < PACED_EVENTS; ++sent) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(sent));
    broadcast.broadcast(eventNumber(sent), InputEventKind::KeyOrButton);
    gui.runPending();
  }
  // Unpaced, in steps the others keep up with, until the kernel's buffers are full and the stalled
  // machine has been behind for its bound.
  const auto takenOut = [&] { return stalledRow() && !controller->clients.row(*stalledRow()).ticked; };
  const PeerAddress thirdId = third.address();
  while (sent < MOST_EVENTS && !takenOut()) {
    for (const int stepEnd = sent + 64; sent < stepEnd; ++sent) {
      broadcast.broadcast(eventNumber(sent), InputEventKind::KeyOrButton);
    }
    ASSERT_TRUE(pumpUntil([&] { return sender.takenCount(thirdId) == static_cast<std::size_t>(sent); }));
  }
  ASSERT_TRUE(takenOut()) << "the stalled machine was never taken out of control";

  // Every other machine, real or raw, received every event in order.
  ASSERT_TRUE(pumpUntil([&] { return replaying->local.log.size() == static_cast<std::size_t>(sent); },
                        std::chrono::seconds(60)));
  std::vector<std::string> expectedLog;
  for (int i = 0; i < sent; ++i) {
    expectedLog.push_back("replay " + std::to_string(i));
  }
  EXPECT_EQ(replaying->local.log, expectedLog);
  for (ReadingPeer* reading : {&second, &third}) {
    ReceivedMessages received;
    ASSERT_TRUE(pumpUntil([&] {
      received = takeApartMessages(reading->bytes());
      return received.bodies.size() >= static_cast<std::size_t>(sent);
    }));
    EXPECT_EQ(received.malformedPieces, 0u);
    EXPECT_TRUE(received.unfinished.empty());
    EXPECT_EQ(sequenceOf(received.bodies), upTo(sent));
  }

  // What the controller took on for the stalled machine is bounded: it stopped at the mark of a
  // machine that is behind.
  const std::vector<std::size_t> taken = sender.taken(stalledId);
  std::size_t takenBytes = 0;
  for (const std::size_t bytes : taken) {
    takenBytes += bytes;
  }
  EXPECT_LE(takenBytes, BroadcastLimits{}.behindBytes + KERNEL_BUFFERS);
  EXPECT_LT(taken.size(), static_cast<std::size_t>(sent));
  reportFigure("stalled: events broadcast", sent, "");
  reportFigure("stalled: events the stalled machine's connection took before it left control",
               static_cast<double>(taken.size()), "");
  reportFigure("stalled: offers it was behind for", static_cast<double>(sender.refused(stalledId)), "");
  reportFigure("stalled: bytes taken on for the stalled machine", static_cast<double>(takenBytes) / 1048576.0, "MiB");
  reportFigure("stalled: resident growth peak", static_cast<double>(peakResidentKiB() - residentBefore) / 1024.0, "MiB");

  // It reads again: whole messages only, in order and without a gap, exactly the ones taken.
  ReceivedMessages received;
  std::string bytes;
  ASSERT_TRUE(pumpUntil([&] {
    bytes += stalled->readWaiting();
    received = takeApartMessages(bytes);
    return received.bodies.size() >= taken.size();
  }, std::chrono::seconds(60)));
  EXPECT_EQ(received.malformedPieces, 0u);
  EXPECT_TRUE(received.unfinished.empty());
  EXPECT_EQ(sequenceOf(received.bodies), upTo(static_cast<int>(taken.size())));

  // Ticked again, it receives new events at once.
  controller->clients.setTicked(*stalledRow(), true);
  const auto recoveryStart = Clock::now();
  broadcast.broadcast(eventNumber(sent), InputEventKind::KeyOrButton);
  std::string after;
  ASSERT_TRUE(pumpUntil([&] {
    after += stalled->readWaiting();
    return sequenceOf(takeApartMessages(after).bodies) == std::vector<int>{sent};
  }));
  reportFigure("stalled: first new event after being ticked again",
               std::chrono::duration<double, std::milli>(Clock::now() - recoveryStart).count(), "ms");
}

}  // namespace
}  // namespace zorvi
