// Scans in a keyed room between whole machines over loopback, each machine with a network thread
// and a room of its own, as separate programs have: a recorded sweep or a scan of another
// controller never takes a machine's proved connection down.

#include <gtest/gtest.h>

#include <asio/ip/udp.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "roomkey/RoomKey.h"
#include "roomkey/SealedDatagram.h"
#include "session/KeyedRoom.h"
#include "tests/roomkey/CryptoUnderTest.h"
#include "tests/session/LanTestRecorders.h"
#include "tests/session/MachineFixture.h"

namespace zorvi {
namespace {

using test::CONTROLLED_ADDRESS;
using test::CONTROLLER_ADDRESS;
using test::HeldPort;
using test::TestMachine;

constexpr char ROOM_PASSPHRASE[] = "lab 3, second floor, bench B";
constexpr std::uint32_t TEST_ITERATIONS = 1000;  // the derivation's cost is not what is tested here
const std::string CONNECTED = "已连接服务器：" + CONTROLLER_ADDRESS;

struct KeyedTestMachine {
  KeyedTestMachine(Crypto& crypto, const RoomKey& key, GuiThread& gui, std::string user, LanPorts ports,
                   const std::string& address)
      : room(crypto, key), network(&room), machine(network, gui, test::sampleProfile(std::move(user)), ports, {address}) {}
  KeyedRoom room;
  NetworkService network;
  TestMachine machine;
};

class RecordingLink final : public ControllerLinkEvents {
 public:
  void controllerConnected(const std::string& address) override { log.push_back("connected " + address); }
  void controllerLost() override { log.emplace_back("lost"); }
  std::vector<std::string> log;
};

class KeyedScans : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(recorder.open(sweepHold.release()));
    machine.machine.lan.watchControllerLink(link);
  }

  bool pumpUntil(const std::function<bool()>& done) { return gui.runUntil(done, std::chrono::seconds(10)); }
  void settle() { gui.runUntil([] { return false; }, std::chrono::milliseconds(200)); }

  // One press of the controller's scan, as every subnet's copy of it arrives: a datagram for each.
  std::vector<std::string> recordSweep() {
    recorded.datagrams.clear();
    controller.machine.lan.discovery().scanButton();
    EXPECT_TRUE(pumpUntil([&] { return recorded.datagrams.size() >= static_cast<std::size_t>(SWEEP_SUBNETS); }));
    settle();
    return recorded.datagrams;
  }

  // Sent as a replaying host on the segment would: the bytes as they are, to the machine's port.
  void deliver(const std::string& datagram) {
    asio::io_context context;
    asio::ip::udp::socket socket(context, asio::ip::udp::v4());
    socket.send_to(asio::buffer(datagram), asio::ip::udp::endpoint(asio::ip::address_v4::loopback(),
                                                                   machine.machine.lan.datagram().port()));
  }

  // Delivers `datagrams` and waits until the machine has refused each of them. Refusals raise no
  // event, so a datagram it takes (and ignores) follows each batch and wakes the wait; batches
  // keep the machine's receive buffer from overflowing.
  bool refusesEach(const std::vector<std::string>& datagrams) {
    constexpr std::size_t BATCH = 32;
    std::uint64_t refused = machine.room.refusedDatagrams();
    for (std::size_t first = 0; first < datagrams.size(); first += BATCH) {
      const std::size_t end = std::min(first + BATCH, datagrams.size());
      for (std::size_t index = first; index < end; ++index) {
        deliver(datagrams[index]);
      }
      deliver(bystander.seal("after the datagrams to refuse"));
      refused += end - first;
      if (!pumpUntil([&] { return machine.room.refusedDatagrams() == refused; })) {
        return false;
      }
    }
    return true;
  }

  void connectWith(const std::string& scan) {
    deliver(scan);
    ASSERT_TRUE(pumpUntil([&] {
      return controller.machine.clients.rowCount() == 1 && machine.machine.view.status == CONNECTED &&
             machine.machine.local.log.size() == 1;  // the profile it was asked for
    }));
  }

  std::unique_ptr<Crypto> crypto = cryptoUnderTest();
  const RoomKey key = deriveRoomKey(*crypto, ROOM_PASSPHRASE, TEST_ITERATIONS).value();
  PumpedGuiQueue gui;
  HeldPort sweepHold{HeldPort::Protocol::Udp};  // the recorder's, from SetUp
  KeyedTestMachine controller{*crypto, key, gui, "controller", LanPorts{0, 0, sweepHold.port(), 0}, CONTROLLER_ADDRESS};
  KeyedTestMachine machine{*crypto, key, gui, "machine", LanPorts{0, 0, 0, controller.machine.lan.server().port()},
                           CONTROLLED_ADDRESS};
  RecordingLink link;
  NetworkService openNetwork;  // the recorder takes the sealed bytes as they are
  lantest::RecordingDatagramEvents recorded;
  LanDatagram recorder{openNetwork, gui, recorded};
  DatagramSeal bystander{*crypto, key.datagramKey};  // another program of the room
};

TEST_F(KeyedScans, ARecordedSweepReplayedAtAConnectedMachineLeavesItsConnectionUp) {
  const std::vector<std::string> sweep = recordSweep();
  ASSERT_EQ(sweep.size(), static_cast<std::size_t>(SWEEP_SUBNETS));
  EXPECT_TRUE(sweep.front().starts_with(SEALED_DATAGRAM_MAGIC));
  EXPECT_EQ(std::set<std::string>(sweep.begin(), sweep.end()).size(), 1u) << "every subnet gets the same bytes";
  connectWith(sweep.front());
  const std::string port = controller.machine.clients.row(0).cells[1];

  // Every subnet's copy, then all of them once more.
  for (int round = 0; round < 2; ++round) {
    EXPECT_TRUE(refusesEach(sweep)) << machine.room.refusedDatagrams() << " refused in all";
  }
  settle();
  EXPECT_EQ(link.log, std::vector<std::string>{"connected " + CONTROLLER_ADDRESS}) << "the connection was re-made";
  ASSERT_EQ(controller.machine.clients.rowCount(), 1u);
  EXPECT_EQ(controller.machine.clients.row(0).cells[1], port);
  EXPECT_EQ(machine.machine.view.status, CONNECTED);
  EXPECT_EQ(machine.machine.local.log, std::vector<std::string>{"profile"});
}

TEST_F(KeyedScans, AnOlderSweepIsRefusedAndANewerOneOfTheConnectedControllerChangesNothing) {
  const std::vector<std::string> older = recordSweep();
  const std::vector<std::string> newer = recordSweep();
  ASSERT_FALSE(older.empty());
  ASSERT_FALSE(newer.empty());
  connectWith(newer.front());
  const std::string port = controller.machine.clients.row(0).cells[1];

  ASSERT_TRUE(refusesEach({older.front()}));  // never taken before, but older than the sweep taken
  const std::vector<std::string> latest = recordSweep();
  ASSERT_FALSE(latest.empty());
  deliver(latest.front());  // taken: the controller scans again, and the machine is connected to it
  settle();
  EXPECT_EQ(machine.room.refusedDatagrams(), 1u);
  EXPECT_EQ(link.log, std::vector<std::string>{"connected " + CONTROLLER_ADDRESS});
  ASSERT_EQ(controller.machine.clients.rowCount(), 1u);
  EXPECT_EQ(controller.machine.clients.row(0).cells[1], port);
}

TEST_F(KeyedScans, AScanOfAnotherKeyedControllerThatCannotProveTheKeyLeavesTheConnectionUp) {
  connectWith(recordSweep().front());
  const std::string port = controller.machine.clients.row(0).cells[1];
  deliver(bystander.seal(std::string(TEXT_SCAN_PREFIX) + "255.255.255.255"));  // its connect fails at once
  settle();
  EXPECT_EQ(machine.machine.view.status, CONNECTED);
  EXPECT_EQ(link.log, std::vector<std::string>{"connected " + CONTROLLER_ADDRESS});
  ASSERT_EQ(controller.machine.clients.rowCount(), 1u);
  EXPECT_EQ(controller.machine.clients.row(0).cells[1], port);

  controller.machine.clients.setTicked(0, true);
  controller.machine.view.message = "still connected";
  controller.machine.lan.controller().sendOperatorText();
  EXPECT_TRUE(pumpUntil([&] { return machine.machine.view.message == "still connected"; }));
  EXPECT_EQ(machine.room.refusedDatagrams(), 0u);
}

TEST_F(KeyedScans, AMachineKnowsItsOwnAddressFromTheStart) {
  deliver(bystander.seal(std::string(TEXT_SCAN_PREFIX) + CONTROLLED_ADDRESS));
  settle();
  EXPECT_EQ(machine.machine.lan.discovery().localAddresses(), std::vector<std::string>{CONTROLLED_ADDRESS});
  EXPECT_EQ(machine.machine.view.status, "暂无连接");
  EXPECT_TRUE(link.log.empty());
}

}  // namespace
}  // namespace zorvi
