/*
 * Tests LanDatagram over loopback: SetUp opens a receiver and a sender on system-chosen ports, and
 * datagrams sent to receiver.port() reach RecordingDatagramEvents once the gui queue is pumped.
 * Where a test must see that a datagram was handed to the GUI thread without handling it, a
 * WatchedGuiQueue counts posts and runs them only when told. That lets the tests show that close
 * drops datagrams already posted and that a stalled GUI thread holds only a bounded backlog.
 */
#include "session/LanDatagram.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "LanTestRecorders.h"
#include "platform/PumpedGuiQueue.h"
#include "session/NetworkService.h"
#include "session/ReadBacklog.h"

namespace zorvi {
namespace {

using lantest::RecordingDatagramEvents;

constexpr std::chrono::milliseconds EVENT_WAIT{10000};

class LanDatagramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port; port() then gives the one bound.
    ASSERT_TRUE(receiver.open(0));
    ASSERT_TRUE(sender.open(0));
  }

  // Counts are cumulative over the test, so later waits pass the total expected so far.
  bool pumpUntilReceived(std::size_t count) {
    return gui.runUntil([&] { return received.datagrams.size() >= count; }, EVENT_WAIT);
  }

  PumpedGuiQueue gui;
  NetworkService network;
  RecordingDatagramEvents received;
  RecordingDatagramEvents unused;
  LanDatagram receiver{network, gui, received};
  LanDatagram sender{network, gui, unused};
};

TEST_F(LanDatagramTest, EachDatagramArrivesWholeAsSent) {
  // The length is given, so the zero byte and what follows it stay in the text: a datagram must
  // not end at the zero.
  const std::string withZero("扫描\0after", 10);
  // Below the 65,507-byte limit of a UDP payload over IPv4, so it is sent as a single datagram.
  const std::string large(60000, 'L');
  for (const std::string& text : {std::string("scan"), withZero, large}) {
    EXPECT_TRUE(sender.send("127.0.0.1", receiver.port(), text));
  }
  ASSERT_TRUE(pumpUntilReceived(3));
  // Loopback keeps the three in the order sent, and each arrives whole.
  EXPECT_EQ(received.datagrams, (std::vector<std::string>{"scan", withZero, large}));
}

TEST_F(LanDatagramTest, AnEmptyDatagramRaisesNoEvent) {
  // The empty datagram is sent, and only the one after it raises an event.
  EXPECT_TRUE(sender.send("127.0.0.1", receiver.port(), ""));
  EXPECT_TRUE(sender.send("127.0.0.1", receiver.port(), "next"));
  ASSERT_TRUE(pumpUntilReceived(1));
  EXPECT_EQ(received.datagrams, std::vector<std::string>{"next"});
}

TEST_F(LanDatagramTest, HostNamesAndBroadcastAddressesAreReached) {
  EXPECT_TRUE(sender.send("localhost", receiver.port(), "by name"));
  ASSERT_TRUE(pumpUntilReceived(1));
  // Only a socket allowed to broadcast may send to the loopback net's broadcast address.
  EXPECT_TRUE(sender.send("127.255.255.255", receiver.port(), "to all"));
  ASSERT_TRUE(pumpUntilReceived(2));
  EXPECT_EQ(received.datagrams, (std::vector<std::string>{"by name", "to all"}));
}

TEST_F(LanDatagramTest, WhatCannotBeSentReturnsFalse) {
  EXPECT_FALSE(sender.send("no-such-host.invalid", receiver.port(), "x"));
  // 70,000 bytes is over the UDP payload limit, so the send fails at once.
  EXPECT_FALSE(sender.send("127.0.0.1", receiver.port(), std::string(70000, 'x')));  // over the UDP limit
  // Closing twice is allowed; a closed instance refuses to send.
  sender.close();
  sender.close();
  EXPECT_FALSE(sender.send("127.0.0.1", receiver.port(), "x"));
}

TEST_F(LanDatagramTest, ASecondInstanceCannotBindThePortAndStaysClosed) {
  RecordingDatagramEvents secondEvents;
  LanDatagram second(network, gui, secondEvents);
  // The receiver holds this port, so open fails and leaves the second instance closed, while the
  // receiver keeps receiving.
  EXPECT_FALSE(second.open(receiver.port()));
  EXPECT_FALSE(second.isOpen());
  EXPECT_FALSE(second.send("127.0.0.1", receiver.port(), "x"));
  EXPECT_TRUE(sender.send("127.0.0.1", receiver.port(), "still here"));
  ASSERT_TRUE(pumpUntilReceived(1));
  EXPECT_EQ(received.datagrams, std::vector<std::string>{"still here"});
  EXPECT_TRUE(secondEvents.datagrams.empty());
}

TEST_F(LanDatagramTest, CloseDropsDatagramsNotYetHandled) {
  lantest::WatchedGuiQueue watched;
  RecordingDatagramEvents seen;
  LanDatagram closing(network, watched, seen);
  ASSERT_TRUE(closing.open(0));
  EXPECT_TRUE(sender.send("127.0.0.1", closing.port(), "unhandled"));
  // The datagram has been posted to the GUI thread but not yet handled when close runs.
  ASSERT_TRUE(watched.waitForPosts(1, EVENT_WAIT));
  closing.close();
  // The posted task still runs, but after close it records nothing.
  EXPECT_EQ(watched.queue.runPending(), 1u);
  EXPECT_TRUE(seen.datagrams.empty());
}

// While the GUI thread handles nothing, at most READ_BACKLOG_LIMIT bytes of datagrams wait for it;
// the system drops what its receive buffer cannot hold. Once the GUI thread runs, receiving goes on.
TEST_F(LanDatagramTest, AFloodWaitsForTheGuiThreadOnlyUpToTheBacklogLimit) {
  lantest::WatchedGuiQueue watched;
  RecordingDatagramEvents seen;
  LanDatagram flooded(network, watched, seen);
  ASSERT_TRUE(flooded.open(0));
  const std::string large(60000, 'F');
  // 200 × 60,000 bytes is 12,000,000 bytes; send results are ignored, as a full buffer may drop
  // any of them.
  for (int index = 0; index < 200; ++index) {  // 12 MB, far more than any receive buffer
    sender.send("127.0.0.1", flooded.port(), large);
  }
  // Integer division plus one for the datagram that crosses the limit: if the limit were 1,048,576
  // bytes, that is 17 + 1 = 18 posts at most.
  const std::size_t mostWaiting = READ_BACKLOG_LIMIT / large.size() + 1;
  ASSERT_TRUE(watched.waitForPosts(mostWaiting, EVENT_WAIT));
  // With nothing run, no further post comes in half a second.
  EXPECT_FALSE(watched.waitForPosts(mostWaiting + 1, std::chrono::milliseconds(500)));

  // The receive buffer may still be full of the flood when the first "after" comes: send again.
  const auto afterArrived = [&] { return !seen.datagrams.empty() && seen.datagrams.back() == "after"; };
  // Up to 50 tries of 200 ms each, pumping between tries so the backlog drains.
  for (int attempt = 0; attempt < 50 && !afterArrived(); ++attempt) {
    EXPECT_TRUE(sender.send("127.0.0.1", flooded.port(), "after"));
    watched.queue.runUntil(afterArrived, std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(afterArrived());
  // At least the backlog plus "after" were handled.
  EXPECT_GE(seen.datagrams.size(), mostWaiting + 1);
}

}  // namespace
}  // namespace zorvi
