// A host on the LAN that floods a keyed listener with connections and never proves the key: the
// listener keeps only a few of them from one address, and a bounded number in all, sends no hello to the
// rest, counts every one of them, writes a bounded number of log lines, and still takes in a
// machine that holds the key. Real endpoints on loopback; every wait is bounded.

#include <gtest/gtest.h>

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LanTestPeers.h"
#include "LanTestRecorders.h"
#include "platform/Log.h"
#include "tests/session/RecordingLogSink.h"
#include "platform/PumpedGuiQueue.h"
#include "roomkey/KeyedHandshake.h"
#include "roomkey/RoomKey.h"
#include "session/KeyedRoom.h"
#include "session/LanClient.h"
#include "session/LanServer.h"
#include "session/NetworkService.h"
#include "session/RefusalLog.h"
#include "session/UnprovenPeers.h"
#include "tests/roomkey/CryptoUnderTest.h"

namespace zorvi {
namespace {

using lantest::PEER_WAIT;
using lantest::RecordingClientEvents;
using lantest::RecordingServerEvents;

constexpr std::uint32_t TEST_ITERATIONS = 1000;
constexpr char ROOM_PASSPHRASE[] = "lab 3, second floor, bench B";
constexpr std::uint32_t FIRST_FLOOD_ADDRESS = 0x7F000002;  // 127.0.0.2; the machine with the key is 127.0.0.1

// What became of one flooding connection.
enum class Answer { Hello, ClosedWithoutAByte, Other };

// The flooding host: plain sockets from chosen loopback addresses, which never send a byte.
class Flood {
 public:
  struct Held {
    std::uint32_t address;
    std::unique_ptr<asio::ip::tcp::socket> socket;
  };

  // Opens one connection from `address` to `port` and waits for the listener's first move.
  Answer open(std::uint32_t address, std::uint16_t port) {
    auto socket = std::make_unique<asio::ip::tcp::socket>(context_);
    socket->open(asio::ip::tcp::v4());
    socket->bind({asio::ip::address_v4(address), 0});
    std::error_code connectError = asio::error::timed_out;
    socket->async_connect({asio::ip::address_v4::loopback(), port},
                          [&connectError](const std::error_code& error) { connectError = error; });
    runFor(*socket);
    if (connectError) {
      return Answer::Other;
    }
    std::string hello(HELLO_BYTES, '\0');
    std::error_code readError = asio::error::timed_out;
    std::size_t got = 0;
    asio::async_read(*socket, asio::buffer(hello), [&](const std::error_code& error, std::size_t length) {
      readError = error;
      got = length;
    });
    runFor(*socket);
    if (!readError && got == HELLO_BYTES && hello.starts_with(HANDSHAKE_MAGIC)) {
      held_.push_back({address, std::move(socket)});
      return Answer::Hello;
    }
    const bool closed = readError == asio::error::eof || readError == asio::error::connection_reset;
    return closed && got == 0 ? Answer::ClosedWithoutAByte : Answer::Other;
  }

  // Forgets the connections the listener has closed (they hold no place any more); the rest stay.
  void dropClosed() {
    std::erase_if(held_, [](Held& held) {
      held.socket->non_blocking(true);
      char byte = 0;
      std::error_code error;
      held.socket->read_some(asio::buffer(&byte, 1), error);
      return error != asio::error::would_block;
    });
  }

  const std::vector<Held>& held() const { return held_; }
  void closeAll() { held_.clear(); }

 private:
  void runFor(asio::ip::tcp::socket& socket) {
    context_.restart();
    context_.run_for(PEER_WAIT);
    if (!context_.stopped()) {
      socket.cancel();
      context_.restart();
      context_.run();
    }
  }

  asio::io_context context_;
  std::vector<Held> held_;
};

struct FloodCase {
  const char* name;
  std::size_t connections;
  std::uint32_t addresses;  // taken in turn from 127.0.0.2 on
  std::size_t mostInAll;    // the listener fills every place it has, and keeps no more
};

class PeerFloodTest : public ::testing::TestWithParam<FloodCase> {
 protected:
  void SetUp() override {
    installDiagnosticLog(&log);
    ASSERT_TRUE(server.open(0));
  }
  void TearDown() override { installDiagnosticLog(nullptr); }

  // A machine with the key connects from 127.0.0.1 and proves it: the server lets it in.
  void aMachineWithTheKeyGetsIn() {
    NetworkService network(&sameRoom);
    RecordingClientEvents events;
    LanClient client(network, gui, events);
    client.connect("127.0.0.1", server.port());
    ASSERT_TRUE(gui.runUntil([&] { return !events.connectResults.empty() && !serverEvents.entered.empty(); }, PEER_WAIT));
    EXPECT_EQ(events.connectResults, std::vector<bool>{true});
    EXPECT_EQ(serverEvents.entered.front().addressText(), "127.0.0.1");
  }

  // The refusals are counted on the server's network thread, with no event for the GUI thread.
  bool countedWithin(std::uint64_t refusals, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (room.refusedConnections() < refusals && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return room.refusedConnections() == refusals;
  }

  test::RecordingLogSink log;
  std::unique_ptr<Crypto> crypto = cryptoUnderTest();
  KeyedRoom room{*crypto, deriveRoomKey(*crypto, ROOM_PASSPHRASE, TEST_ITERATIONS).value()};
  KeyedRoom sameRoom{*crypto, deriveRoomKey(*crypto, ROOM_PASSPHRASE, TEST_ITERATIONS).value()};
  PumpedGuiQueue gui;
  NetworkService serverNetwork{&room};
  RecordingServerEvents serverEvents;
  LanServer server{serverNetwork, gui, serverEvents};
};

TEST_P(PeerFloodTest, OnlyAFewUnprovenConnectionsAreKeptAndEveryOneIsCounted) {
  const FloodCase& flood = GetParam();
  const auto started = std::chrono::steady_clock::now();
  Flood host;
  std::map<Answer, std::size_t> answers;
  std::size_t mostFromOneAddress = 0;
  std::size_t mostInAll = 0;
  for (std::size_t index = 0; index < flood.connections; ++index) {
    const std::uint32_t address = FIRST_FLOOD_ADDRESS + static_cast<std::uint32_t>(index % flood.addresses);
    const Answer answer = host.open(address, server.port());
    ++answers[answer];
    ASSERT_NE(answer, Answer::Other) << "connection " << index << " got neither a hello nor a close";
    if (answer == Answer::Hello) {
      // The listener closed whatever it let go before it sent this hello, so whatever is still
      // open here is what it holds now.
      host.dropClosed();
      std::map<std::uint32_t, std::size_t> fromAddress;
      for (const Flood::Held& held : host.held()) {
        mostFromOneAddress = std::max(mostFromOneAddress, ++fromAddress[held.address]);
      }
      mostInAll = std::max(mostInAll, host.held().size());
    }
  }
  EXPECT_LE(mostFromOneAddress, UNPROVEN_PER_ADDRESS);
  EXPECT_EQ(mostInAll, flood.mostInAll);
  EXPECT_GT(answers[Answer::ClosedWithoutAByte], 0u) << "the rest were closed at once, without a hello";

  if (flood.addresses == 1) {
    aMachineWithTheKeyGetsIn();  // meanwhile: its address has places of its own
  }
  host.closeAll();
  EXPECT_TRUE(countedWithin(flood.connections, PEER_WAIT))
      << room.refusedConnections() << " of " << flood.connections << " refusals counted";
  if (flood.addresses > 1) {
    aMachineWithTheKeyGetsIn();  // afterwards: every place of the flood is free again
  }

  // A line each for the first few refusals, then at most one an interval for the rest; nothing
  // else about the flood.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
  const std::size_t intervals = 1 + static_cast<std::size_t>(seconds / REFUSAL_LOG_INTERVAL);
  std::size_t aboutTheFlood = 0;
  for (const std::string& line : log.lines()) {
    aboutTheFlood += line.find("127.0.0.1:") == std::string::npos ? 1 : 0;  // not the machine with the key
  }
  EXPECT_LE(aboutTheFlood, REFUSALS_LOGGED_ONE_BY_ONE + intervals) << "log lines for " << flood.connections
                                                                   << " connections in " << seconds.count() << " s";
  EXPECT_EQ(room.refusedConnections(), flood.connections);
}

INSTANTIATE_TEST_SUITE_P(
    Floods, PeerFloodTest,
    ::testing::Values(FloodCase{"one host", 4000, 1, UNPROVEN_PER_ADDRESS},
                      FloodCase{"forty addresses", 2000, 40, UNPROVEN_IN_ALL}),
    [](const ::testing::TestParamInfo<FloodCase>& flood) {
      std::string name = flood.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

}  // namespace
}  // namespace zorvi
