/*
 * Checks ClientList: rows are looked up by address alone, the observer hears each change by row
 * index while out-of-range and unchanged updates stay silent, and snapshots read on another thread
 * always hold whole rows. The rows come from two helpers, one with text cells only and one built
 * from a real PeerAddress, so the address and port texts match what the peer prints.
 */
#include "session/ClientList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

namespace zorvi {
namespace {

// Fills only the two text cells; the peer keeps its default, which suits the tests that never look
// it up.
ClientRow rowAt(std::string address, std::string port) {
  ClientRow row;
  row.cells[COLUMN_ADDRESS] = std::move(address);
  row.cells[COLUMN_PORT] = std::move(port);
  return row;
}

// 192.168.1.`host`, as the controller lists a machine that connected from `port`.
ClientRow machineAt(std::uint32_t host, std::uint16_t port) {
  ClientRow row;
  row.peer = PeerAddress{0xC0A80100u + host, port};
  row.cells[COLUMN_ADDRESS] = row.peer.addressText();
  row.cells[COLUMN_PORT] = row.peer.portText();
  return row;
}

struct RecordingObserver : ClientListObserver {
  void rowAppended(std::size_t index, const ClientRow&) override { events.push_back("append " + std::to_string(index)); }
  void rowChanged(std::size_t index, const ClientRow&) override { events.push_back("change " + std::to_string(index)); }
  void rowRemoved(std::size_t index) override { events.push_back("remove " + std::to_string(index)); }
  std::vector<std::string> events;
};

TEST(ClientList, RowsAreFoundByAddressAndNamedByAddressAndPort) {
  ClientList list;
  list.appendRow(machineAt(20, 50211));
  list.appendRow(machineAt(21, 50300));
  // The port plays no part in the lookup: port 1 still finds the row listed at port 50300, and an
  // unknown address gives an empty result.
  EXPECT_EQ(list.findAddress(machineAt(21, 1).peer.address), 1u);
  EXPECT_FALSE(list.findAddress(machineAt(2, 50211).peer.address));
  EXPECT_EQ(list.row(0).peer.text(), "192.168.1.20:50211");
}

TEST(ClientList, ObserverSeesEveryChangeAndOutOfRangeChangesNothing) {
  ClientList list;
  RecordingObserver observer;
  list.setObserver(&observer);
  list.appendRow(rowAt("a", "1"));
  list.appendRow(rowAt("b", "2"));
  list.setTicked(1, true);
  list.setTicked(1, true);  // no change, no event
  // Changing row 0's peer reports "change 0"; removing row 0 then shifts "b" down to index 0.
  list.setPeer(0, PeerAddress{1, 9});
  list.removeRow(0);
  // Index 5 and, on the next line, index 7 are past the end, so neither changes anything or fires
  // an event.
  list.removeRow(5);
  list.setTicked(7, true);
  // With only one row left, index 1 is already out of range, so this is ignored too.
  list.setPeer(1, PeerAddress{1, 9});
  EXPECT_EQ(observer.events,
            (std::vector<std::string>{"append 0", "append 1", "change 1", "change 0", "remove 0"}));
  ASSERT_EQ(list.rowCount(), 1u);
  // The remaining row is the former row 1, still ticked from before the removal.
  EXPECT_TRUE(list.row(0).ticked);
}

TEST(ClientList, SnapshotsStayWholeWhileTheGuiThreadChangesTheList) {
  ClientList list;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      const ClientList::Snapshot rows = list.snapshot();
      for (const ClientRow& row : *rows) {
        // Each row was published whole: its port always matches its address.
        ASSERT_EQ(row.cells[COLUMN_PORT], "p" + row.cells[COLUMN_ADDRESS]);
      }
    }
  });
  for (int i = 0; i < 2000; ++i) {
    list.appendRow(rowAt(std::to_string(i), "p" + std::to_string(i)));
    // Ticking the newest row changes it after it has been published, so a snapshot must never show
    // a row half updated.
    list.setTicked(list.rowCount() - 1, true);
    if (list.rowCount() > 20) {
      list.removeRow(0);
    }
  }
  done = true;
  reader.join();
  // Once the list holds more than 20 rows, each new row removes the oldest one, so 2000 appends
  // leave exactly 20.
  EXPECT_EQ(list.snapshot()->size(), 20u);
}

}  // namespace
}  // namespace zorvi
