/*
 * Tests LanServer on loopback, with TestPeer sockets and LanClient as the far sides and a
 * PumpedGuiQueue in the place of the GUI thread. Events arrive as "entered", "data" and "left"
 * entries in a log naming each peer by its PeerAddress, with received bytes gathered per peer.
 * Each connection has its own write queue of at most WRITE_QUEUE_LIMIT bytes: send takes a text
 * whole or refuses it, and with a third argument it waits that many seconds for room. The tests
 * cover a queue that stops draining, reading that stops while the GUI thread is busy, sends from
 * worker threads while connections come and go, and closing and reopening the server.
 */
#include "session/LanServer.h"

#include <gtest/gtest.h>

#include <asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LanTestPeers.h"
#include "LanTestRecorders.h"
#include "platform/PumpedGuiQueue.h"
#include "session/LanClient.h"
#include "session/NetworkService.h"

namespace zorvi {
namespace {

using lantest::RecordingClientEvents;
using lantest::RecordingServerEvents;
using lantest::TestPeer;

constexpr std::chrono::milliseconds EVENT_WAIT{10000};
// The unit in which queues are filled and streams are written.
constexpr std::size_t CHUNK_BYTES = 64 * 1024;
// Caps the fill loop; a queue that is still taking chunks when it ends is a failure.
constexpr int MOST_CHUNKS = 1000;  // far beyond the queue plus any socket buffer

// Fills with a letter that cycles by index and starts with the index, so a lost, repeated or
// reordered chunk changes the stream; index 27 gives "27:" then 'b' (27 % 26 = 1). replace keeps
// the length at CHUNK_BYTES.
std::string numberedChunk(int index) {
  std::string chunk(CHUNK_BYTES, static_cast<char>('a' + index % 26));
  const std::string number = std::to_string(index) + ":";
  chunk.replace(0, number.size(), number);
  return chunk;
}

class LanServerTest : public ::testing::Test {
 protected:
  // Port 0: the system picks a free port.
  void SetUp() override { ASSERT_TRUE(server.open(0)); }

  bool pumpUntil(const std::function<bool()>& done) { return gui.runUntil(done, EVENT_WAIT); }

  // Runs tasks until `done` holds; false only when `progress` (a figure that grows while data
  // moves) stands still for EVENT_WAIT first.
  bool pumpWhileMoving(const std::function<bool()>& done, const std::function<std::size_t()>& progress) {
    // Each round waits at most EVENT_WAIT for either completion or any change in progress, so a
    // slow but moving stream never fails; only a stall of EVENT_WAIT does.
    for (;;) {
      const std::size_t before = progress();
      if (!pumpUntil([&] { return done() || progress() != before; })) {
        return false;
      }
      if (done()) {
        return true;
      }
    }
  }

  // The entry may be anywhere in the log, not only last.
  bool pumpUntilLogged(const std::string& entry) {
    return pumpUntil([&] { return std::find(events.log.begin(), events.log.end(), entry) != events.log.end(); });
  }

  // A small receive buffer makes the peer's side fill after few bytes; the peer is returned only
  // after its "entered" event has been handled.
  TestPeer enter(std::optional<int> receiveBufferBytes = {}) {
    TestPeer peer = TestPeer::connectTo(server.port(), receiveBufferBytes);
    EXPECT_TRUE(pumpUntilLogged("entered " + peer.id().text()));
    return peer;
  }

  // Sends 64 KiB chunks to `client` until its queue refuses one; returns the bytes it accepted.
  std::string fillQueueOf(const PeerAddress& client) {
    std::string accepted;
    for (int index = 0; index < MOST_CHUNKS; ++index) {
      const std::string chunk = numberedChunk(index);
      if (!server.send(client, chunk)) {
        // The refused chunk is not part of `accepted`, so a caller can read exactly what was
        // queued.
        return accepted;
      }
      accepted += chunk;
    }
    ADD_FAILURE() << "the write queue never refused a text";
    return accepted;
  }

  PumpedGuiQueue gui;
  NetworkService network;
  RecordingServerEvents events;
  LanServer server{network, gui, events};
};

TEST_F(LanServerTest, EnteredDataAndLeftNameThePeerByItsAddressAndPort) {
  TestPeer peer = TestPeer::connectTo(server.port());
  const PeerAddress id = peer.id();
  EXPECT_TRUE(id.text().starts_with("127.0.0.1:")) << id.text();
  peer.write("问候");
  // operator[] inserts an empty text for an unseen peer, so the wait simply keeps failing until
  // data comes.
  ASSERT_TRUE(pumpUntil([&] { return events.received[id] == "问候"; }));
  peer.close();
  ASSERT_TRUE(pumpUntilLogged("left " + id.text()));
  // One write gives one "data" entry, between the peer's entry and its leaving.
  EXPECT_EQ(events.log, (std::vector<std::string>{"entered " + id.text(), "data " + id.text(), "left " + id.text()}));
  // Once the peer has left, its name is unknown and even an empty send refuses.
  EXPECT_FALSE(server.send(id, "late"));
  EXPECT_FALSE(server.send(id, ""));
}

TEST_F(LanServerTest, MessagesWrittenBackToBackArriveWholeAndInOrderBothWays) {
  TestPeer peer = enter();
  const PeerAddress id = peer.id();
  std::string all;
  for (int index = 0; index < 3000; ++index) {
    const std::string message = "消息 " + std::to_string(index) + ";";
    peer.write(message);
    all += message;
  }
  EXPECT_TRUE(pumpUntil([&] { return events.received[id].size() >= all.size(); }));
  EXPECT_EQ(events.received[id], all);

  for (int index = 0; index < 3000; ++index) {
    ASSERT_TRUE(server.send(id, "回复 " + std::to_string(index) + ";"));
  }
  std::string expected;
  for (int index = 0; index < 3000; ++index) {
    expected += "回复 " + std::to_string(index) + ";";
  }
  // 3000 sends all accepted arrive back to back in the order sent.
  EXPECT_EQ(peer.readExactly(expected.size()), expected);
}

TEST_F(LanServerTest, EachSendReachesOnlyTheNamedConnection) {
  TestPeer first = enter();
  TestPeer second = enter();
  ASSERT_NE(first.id(), second.id());
  ASSERT_TRUE(server.send(second.id(), "to second"));
  ASSERT_TRUE(server.send(first.id(), "to first"));
  EXPECT_EQ(first.readExactly(8), "to first");
  EXPECT_EQ(second.readExactly(9), "to second");
  first.write("from first");
  EXPECT_TRUE(pumpUntil([&] { return events.received[first.id()] == "from first"; }));
  // count rather than operator[], which would insert an entry for the second peer.
  EXPECT_EQ(events.received.count(second.id()), 0u);
}

TEST_F(LanServerTest, ANameMustMatchAnOpenConnectionExactly) {
  TestPeer peer = enter();
  const PeerAddress id = peer.id();
  // Adds in uint16_t, so a port of 0 less 1 wraps to 65535 instead of going negative.
  const auto portOff = [&](int by) { return static_cast<std::uint16_t>(id.port + by); };
  // The default name, port 1, the ports either side, and the next address: none names the open
  // connection.
  for (const PeerAddress& unknown : {PeerAddress{}, PeerAddress{id.address, 1}, PeerAddress{id.address, portOff(1)},
                                     PeerAddress{id.address, portOff(-1)}, PeerAddress{id.address + 1, id.port}}) {
    EXPECT_FALSE(server.send(unknown, "x")) << unknown.text();
    EXPECT_FALSE(server.send(unknown, "")) << unknown.text();
  }
  // An empty send to an open connection answers true.
  EXPECT_TRUE(server.send(id, ""));
  ASSERT_TRUE(server.send(id, "after nothing"));
  EXPECT_EQ(peer.readExactly(13), "after nothing");  // the empty send wrote no byte before it
}

TEST_F(LanServerTest, APeerThatStopsReadingFillsOnlyItsOwnQueue) {
  // The stalled peer reads nothing, so its queue fills; the brisk one must still be served.
  TestPeer stalled = enter(4096);
  TestPeer brisk = enter();
  const std::string accepted = fillQueueOf(stalled.id());

  ASSERT_TRUE(server.send(brisk.id(), "ping"));
  EXPECT_EQ(brisk.readExactly(4), "ping");
  brisk.write("pong");
  EXPECT_TRUE(pumpUntil([&] { return events.received[brisk.id()] == "pong"; }));

  // Whole texts or nothing: the refused chunk left no bytes between the accepted ones and "end".
  EXPECT_EQ(stalled.readExactly(accepted.size()), accepted);
  ASSERT_TRUE(server.send(stalled.id(), "end"));
  EXPECT_EQ(stalled.readExactly(3), "end");
}

// While the GUI thread handles nothing, the server stops reading once a bounded amount waits for
// it, and TCP holds the sender back; when the GUI thread runs again, everything arrives in order.
TEST_F(LanServerTest, AFastSenderIsHeldBackWhileTheGuiThreadIsBusy) {
  // 1024 chunks of 64 KiB is 64 MiB.
  constexpr int CHUNKS = 1024;  // 64 MiB
  TestPeer sender = enter();
  const PeerAddress id = sender.id();
  std::atomic<std::size_t> written{0};
  std::thread writer([&] {
    for (int index = 0; index < CHUNKS; ++index) {
      const std::string chunk = numberedChunk(index);
      std::error_code closed;
      // Blocks while TCP holds the writer back; an error, such as the close after a failed wait,
      // ends the thread.
      asio::write(sender.socket(), asio::buffer(chunk), closed);
      if (closed) {
        return;
      }
      written += chunk.size();
    }
  });

  // Not pumping: wait until the sender makes no progress for half a second.
  std::size_t seen = 0;
  // At most 40 rounds of 500 ms, 20 seconds; stops at the first round in which nothing more was
  // written.
  for (int rounds = 0; rounds < 40; ++rounds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (written.load() == seen) {
      break;
    }
    seen = written.load();
  }
  // The read backlog plus what loopback's socket buffers hold, far below the whole stream.
  EXPECT_LT(written.load(), std::size_t{24} << 20);

  std::string expected;
  for (int index = 0; index < CHUNKS; ++index) {
    expected += numberedChunk(index);
  }
  // The whole 64 MiB is given up to 60 seconds to arrive.
  const bool allArrived = gui.runUntil([&] { return events.received[id].size() >= expected.size(); },
                                       std::chrono::seconds(60));
  if (!allArrived) {
    sender.close();  // lets a writer that is still held back finish
  }
  writer.join();
  ASSERT_TRUE(allArrived) << events.received[id].size() << " of " << expected.size() << " bytes";
  // Compared inside EXPECT_TRUE, so a mismatch prints no copy of the two 64 MiB texts.
  EXPECT_TRUE(events.received[id] == expected);
}

// A text of the queue's whole size fits only once everything before it has gone to the system,
// which cannot happen while the peer reads nothing.
TEST_F(LanServerTest, AWaitingSendGetsRoomOnceThePeerReadsAgain) {
  TestPeer stalled = enter(4096);
  const std::string accepted = fillQueueOf(stalled.id());
  // A text of the queue's whole size, refused while anything at all is still queued.
  const std::string late(WRITE_QUEUE_LIMIT, 'z');
  ASSERT_FALSE(server.send(stalled.id(), late));

  bool sent = false;
  // Waits up to 10 seconds for room; `sent` is read only after join.
  std::thread worker([&] { sent = server.send(stalled.id(), late, 10); });
  // Reading what was queued frees the room the worker waits for.
  EXPECT_EQ(stalled.readExactly(accepted.size()), accepted);
  EXPECT_EQ(stalled.readExactly(late.size()), late);
  worker.join();
  EXPECT_TRUE(sent);
}

TEST_F(LanServerTest, AWaitingSendGivesUpWhenNoRoomComes) {
  TestPeer stalled = enter(4096);
  fillQueueOf(stalled.id());
  const auto start = std::chrono::steady_clock::now();
  // Waits its full second, then refuses.
  EXPECT_FALSE(server.send(stalled.id(), std::string(WRITE_QUEUE_LIMIT, 'z'), 1));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST_F(LanServerTest, AWaitingSendEndsWhenTheConnectionCloses) {
  TestPeer stalled = enter(4096);
  const PeerAddress id = stalled.id();
  fillQueueOf(id);
  bool sent = true;
  // `sent` starts true, so false after join shows the send answered; the close ends its 60-second
  // wait early.
  std::thread worker([&] { sent = server.send(id, std::string(WRITE_QUEUE_LIMIT, 'z'), 60); });
  stalled.close();
  EXPECT_TRUE(pumpUntilLogged("left " + id.text()));
  worker.join();
  EXPECT_FALSE(sent);
}

TEST_F(LanServerTest, ATextLongerThanTheQueueIsRefused) {
  TestPeer peer = enter();
  // A text longer than the queue never fits, so it is refused although the connection is idle; the
  // next send still works.
  EXPECT_FALSE(server.send(peer.id(), std::string(WRITE_QUEUE_LIMIT + 1, 'x'), 1));
  ASSERT_TRUE(server.send(peer.id(), "next"));
  EXPECT_EQ(peer.readExactly(4), "next");
}

TEST_F(LanServerTest, SendsFromWorkersStayOrderedWhileConnectionsComeAndGo) {
  RecordingClientEvents steadyEvents;
  LanClient steady(network, gui, steadyEvents);
  // A LanClient as the steady peer, so everything sent to it gathers in steadyEvents.received.
  steady.connect("127.0.0.1", server.port());
  ASSERT_TRUE(pumpUntil([&] { return events.log.size() == 1; }));
  // The first entered peer is the steady client, since no other has connected yet.
  const PeerAddress steadyId = events.entered.front();

  constexpr int WORKERS = 3;
  constexpr int MOST_ROUNDS = 20000;
  constexpr int CHURN_CYCLES = 20;
  std::mutex churningMutex;
  std::vector<PeerAddress> churning;
  std::atomic<bool> churnOver{false};
  std::vector<int> sentToSteady(WORKERS, 0);
  std::vector<std::thread> workers;
  for (int worker = 0; worker < WORKERS; ++worker) {
    workers.emplace_back([&, worker] {
      int sent = 0;
      // Workers stop when the churn is over, or after MOST_ROUNDS rounds.
      for (int round = 0; round < MOST_ROUNDS && !churnOver; ++round) {
        std::vector<PeerAddress> targets;
        {
          const std::lock_guard lock(churningMutex);
          // Copied under the lock, so the sends run without holding it.
          targets = churning;
        }
        for (const PeerAddress& target : targets) {
          server.send(target, "churn");  // may be gone already: either answer is fine
        }
        // Each worker numbers only its accepted lines, so the receiver can check that no gap or
        // reordering happened within a worker.
        if (server.send(steadyId, std::to_string(worker) + ":" + std::to_string(sent) + "\n", 10)) {
          ++sent;
        }
      }
      sentToSteady[worker] = sent;
    });
  }
  // Each cycle connects a peer, lists it for the workers, closes it and waits for it to leave.
  for (int cycle = 0; cycle < CHURN_CYCLES; ++cycle) {
    TestPeer peer = TestPeer::connectTo(server.port());
    const PeerAddress id = peer.id();
    if (!pumpUntilLogged("entered " + id.text())) {
      ADD_FAILURE() << "no entered event for " << id.text();
      break;
    }
    {
      const std::lock_guard lock(churningMutex);
      churning.push_back(id);
    }
    peer.close();
    EXPECT_TRUE(pumpUntilLogged("left " + id.text()));
    const std::lock_guard lock(churningMutex);
    // Removed only after its "left" event, so workers also send to a name that is closing or gone.
    churning.erase(std::find(churning.begin(), churning.end(), id));
  }
  churnOver = true;
  for (std::thread& worker : workers) {
    worker.join();
  }

  int total = 0;
  for (int sent : sentToSteady) {
    // Every worker got at least one line through.
    EXPECT_GT(sent, 0);
    total += sent;
  }
  // The workers queue up to 60,000 texts in a burst. How fast they drain is the machine's business
  // (32-bit Wine in an emulated machine moves some 3,000 a second, 64-bit Wine there some 6,000):
  // the test asks that every one arrives, in order, and fails only when delivery stalls.
  std::size_t counted = 0;
  int lines = 0;
  // Scans only the bytes added since the last call, so repeated pumping does not recount the whole
  // text.
  const auto countNewLines = [&] {
    const std::string& received = steadyEvents.received;
    lines += static_cast<int>(std::count(received.begin() + static_cast<std::ptrdiff_t>(counted), received.end(), '\n'));
    counted = received.size();
    return lines;
  };
  // Done when every accepted line has arrived; progress is the received byte count.
  ASSERT_TRUE(pumpWhileMoving([&] { return countNewLines() == total; }, [&] { return steadyEvents.received.size(); }))
      << lines << " of " << total << " lines arrived";
  std::istringstream received(steadyEvents.received);
  std::vector<int> nextOf(WORKERS, 0);
  std::string line;
  while (std::getline(received, line)) {
    const int worker = std::stoi(line.substr(0, line.find(':')));
    // Lines of different workers interleave, but each worker's numbers must run 0, 1, 2 and so on.
    ASSERT_EQ(std::stoi(line.substr(line.find(':') + 1)), nextOf[worker]) << "worker " << worker;
    ++nextOf[worker];
  }
  // No line was lost: each worker's count matches what it was told it sent.
  EXPECT_EQ(nextOf, sentToSteady);
}

TEST_F(LanServerTest, ASecondInstanceStaysClosedAndStillConnectsOut) {
  RecordingServerEvents secondEvents;
  LanServer second(network, gui, secondEvents);
  // The port is taken, so this instance stays closed and reports port 0.
  EXPECT_FALSE(second.open(server.port()));
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(second.port(), 0);

  RecordingClientEvents clientEvents;
  LanClient client(network, gui, clientEvents);
  client.connect("127.0.0.1", server.port());
  // The connect reaches the first server, whose log gains the entry; the second sees nothing.
  ASSERT_TRUE(pumpUntil([&] { return !clientEvents.connectResults.empty() && events.log.size() == 1; }));
  EXPECT_EQ(clientEvents.connectResults, std::vector<bool>{true});
  EXPECT_TRUE(secondEvents.log.empty());
}

TEST_F(LanServerTest, CloseEndsEveryConnectionWithoutEventsAndCanOpenAgain) {
  lantest::WatchedGuiQueue watched;
  RecordingServerEvents seen;
  LanServer closing(network, watched, seen);
  ASSERT_TRUE(closing.open(0));
  TestPeer peer = TestPeer::connectTo(closing.port());
  // The entered event is posted and then run; the data event that follows is posted but not run
  // before close.
  ASSERT_TRUE(watched.waitForPosts(1, EVENT_WAIT));
  watched.queue.runPending();
  peer.write("never handled");
  ASSERT_TRUE(watched.waitForPosts(2, EVENT_WAIT));
  closing.close();
  closing.close();
  EXPECT_FALSE(closing.isOpen());
  EXPECT_FALSE(closing.send(peer.id(), "x"));
  // The peer sees its connection end.
  EXPECT_TRUE(peer.readUntilClosed().has_value());
  // The data task posted before close runs, but records nothing: the log holds only the entry.
  watched.queue.runPending();
  EXPECT_EQ(seen.log, std::vector<std::string>{"entered " + peer.id().text()});

  // A closed server opens again, on a new system-chosen port.
  ASSERT_TRUE(closing.open(0));
  TestPeer again = TestPeer::connectTo(closing.port());
  ASSERT_TRUE(watched.queue.runUntil([&] { return seen.log.size() == 2; }, EVENT_WAIT));
  EXPECT_EQ(seen.log.back(), "entered " + again.id().text());
  EXPECT_TRUE(closing.send(again.id(), "x"));
}

}  // namespace
}  // namespace zorvi
