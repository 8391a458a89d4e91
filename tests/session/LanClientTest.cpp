/*
 * Tests LanClient against a loopback TestListener, with a PumpedGuiQueue in the place of the GUI
 * thread: connect results, received bytes and closes reach RecordingClientEvents only while a test
 * pumps that queue. Each test starts a connect, waits for its outcome in connectResults, then
 * checks what the far TestPeer reads or sees. A connect never reports its outcome through a return
 * value, only through the event, whether it is refused, cannot be looked up or runs past its
 * bound.
 */
#include "session/LanClient.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "LanTestPeers.h"
#include "LanTestRecorders.h"
#include "tests/session/HeldPort.h"
#include "platform/PumpedGuiQueue.h"
#include "session/NetworkService.h"

namespace zorvi {
namespace {

using test::HeldPort;
using lantest::RecordingClientEvents;
using lantest::TestListener;
using lantest::TestPeer;

// Bounds every pump, so a wait that never comes true fails the test instead of hanging it.
constexpr std::chrono::milliseconds EVENT_WAIT{10000};
constexpr std::chrono::milliseconds SHORT_BOUND{300};

class LanClientTest : public ::testing::Test {
 protected:
  // Runs posted tasks until `done` holds; false when EVENT_WAIT passes first.
  bool pumpUntil(const std::function<bool()>& done) { return gui.runUntil(done, EVENT_WAIT); }

  // Counts are cumulative for the client, so callers ask for one more than is already recorded.
  bool pumpUntilConnectResults(std::size_t count) {
    return pumpUntil([&] { return events.connectResults.size() >= count; });
  }

  // Connects the client to the listener and returns the far side.
  TestPeer connected() {
    client.connect("127.0.0.1", listener.port());
    std::optional<TestPeer> peer = listener.accept();
    EXPECT_TRUE(peer.has_value());
    // connected() is also called after a close, so it waits for the next result, not the first;
    // back() is that newest result.
    EXPECT_TRUE(pumpUntilConnectResults(events.connectResults.size() + 1));
    EXPECT_EQ(events.connectResults.back(), true);
    return std::move(*peer);
  }

  PumpedGuiQueue gui;
  NetworkService network;
  RecordingClientEvents events;
  LanClient client{network, gui, events};
  TestListener listener;
};

TEST_F(LanClientTest, ConnectsReceivesSendsAndSeesThePeerClose) {
  // With no connection yet, send refuses.
  EXPECT_FALSE(client.send("too early"));
  TestPeer peer = connected();

  std::string written;
  // The 2000 writes are checked only as one concatenated text: the events keep the bytes and their
  // order, not where each write ended.
  for (int index = 0; index < 2000; ++index) {
    const std::string message = "消息 " + std::to_string(index) + ";";
    peer.write(message);
    written += message;
  }
  EXPECT_TRUE(pumpUntil([&] { return events.received.size() >= written.size(); }));
  EXPECT_EQ(events.received, written);

  std::string sent;
  for (int index = 0; index < 2000; ++index) {
    const std::string message = "回复 " + std::to_string(index) + ";";
    ASSERT_TRUE(client.send(message));
    sent += message;
  }
  // An empty send on an open connection answers true; once the peer has closed, the same empty
  // send answers false.
  EXPECT_TRUE(client.send(""));
  EXPECT_EQ(peer.readExactly(sent.size()), sent);

  peer.close();
  // The peer's close is reported once through closes; after it, sends refuse.
  ASSERT_TRUE(pumpUntil([&] { return events.closes == 1; }));
  EXPECT_FALSE(client.send("too late"));
  EXPECT_FALSE(client.send(""));
  // The close added no connect result: the list still holds only the first success.
  EXPECT_EQ(events.connectResults, std::vector<bool>{true});

  // The same client connects again after the peer's close.
  TestPeer again = connected();
  ASSERT_TRUE(client.send("again"));
  EXPECT_EQ(again.readExactly(5), "again");
}

TEST_F(LanClientTest, AHostNameIsLookedUp) {
  client.connect("localhost", listener.port());
  EXPECT_TRUE(listener.accept().has_value());
  ASSERT_TRUE(pumpUntilConnectResults(1));
  EXPECT_EQ(events.connectResults, std::vector<bool>{true});
}

TEST_F(LanClientTest, RefusedAndUnknownTargetsFailThroughTheEvent) {
  // A loopback port that the test holds but nothing accepts on, and a name that cannot be looked
  // up; both fail through the event, and a failed client refuses to send.
  for (const std::string& host : {std::string("127.0.0.1"), std::string("no-such-host.invalid")}) {
    RecordingClientEvents failing;
    LanClient attempt(network, gui, failing);
    const HeldPort refusing(HeldPort::Protocol::Tcp);
    attempt.connect(host, refusing.port());
    ASSERT_TRUE(pumpUntil([&] { return !failing.connectResults.empty(); })) << host;
    EXPECT_EQ(failing.connectResults, std::vector<bool>{false}) << host;
    EXPECT_FALSE(attempt.send("x")) << host;
  }
}

TEST_F(LanClientTest, AnUnansweredConnectReturnsAtOnceAndFailsAtItsBound) {
  TestListener silent(0);
  ASSERT_TRUE(silent.stopAnswering());
  RecordingClientEvents waiting;
  // A one-second bound for this attempt, against the fixture client's default.
  LanClient attempt(network, gui, waiting, std::chrono::seconds(1));
  attempt.connect("127.0.0.1", silent.port());
  // Only tasks already posted run here; none is a result, so connect returned without waiting out
  // its bound.
  gui.runPending();
  EXPECT_TRUE(waiting.connectResults.empty()) << "connect held the caller until its bound";
  ASSERT_TRUE(pumpUntil([&] { return !waiting.connectResults.empty(); }));
  EXPECT_EQ(waiting.connectResults, std::vector<bool>{false});
}

TEST_F(LanClientTest, ALaterConnectSupersedesAPendingOne) {
  TestListener silent(0);
  ASSERT_TRUE(silent.stopAnswering());
  RecordingClientEvents latest;
  LanClient attempt(network, gui, latest, SHORT_BOUND);
  attempt.connect("127.0.0.1", silent.port());
  // The second connect replaces the first, still pending to the listener that stops answering.
  attempt.connect("127.0.0.1", listener.port());
  std::optional<TestPeer> peer = listener.accept();
  ASSERT_TRUE(peer.has_value());
  ASSERT_TRUE(pumpUntil([&] { return !latest.connectResults.empty(); }));
  // Well past the first attempt's bound: its failure must never be reported.
  gui.runUntil([] { return false; }, 2 * SHORT_BOUND);
  EXPECT_EQ(latest.connectResults, std::vector<bool>{true});
  ASSERT_TRUE(attempt.send("latest"));
  EXPECT_EQ(peer->readExactly(6), "latest");
}

TEST_F(LanClientTest, DisconnectRaisesNoEventAndThePeerSeesTheClose) {
  TestPeer peer = connected();
  peer.write("unread");
  // Called twice: the second call has no connection left to close, and neither call posts a close.
  client.disconnect();
  client.disconnect();
  EXPECT_FALSE(client.send("x"));
  // The peer sees its connection end although its "unread" bytes were never handled.
  EXPECT_TRUE(peer.readUntilClosed().has_value());
  // Runs anything disconnect posted before closes is checked.
  gui.runPending();
  EXPECT_EQ(events.closes, 0);
  EXPECT_EQ(events.connectResults, std::vector<bool>{true});
}

}  // namespace
}  // namespace zorvi
