// The places for connections still to prove the room key: a few per address, a bounded number in all,
// each given back exactly once.

#include "session/UnprovenPeers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace zorvi {
namespace {

constexpr std::uint32_t ADDRESS = 0x0A4D010D;  // 10.77.1.13

TEST(UnprovenPeers, AnAddressGetsAFewPlacesAndAllOfThemABoundedNumber) {
  UnprovenPeers peers;
  std::vector<UnprovenPeers::Slot> held;
  for (std::size_t index = 0; index < UNPROVEN_PER_ADDRESS; ++index) {
    UnprovenPeers::Admission admission = peers.admit(ADDRESS);
    ASSERT_TRUE(admission.slot.held());
    EXPECT_TRUE(admission.refusal.empty());
    held.push_back(std::move(admission.slot));
  }
  const UnprovenPeers::Admission oneTooMany = peers.admit(ADDRESS);
  EXPECT_FALSE(oneTooMany.slot.held());
  EXPECT_EQ(oneTooMany.refusal, "too many connections from its address are still to prove the room key");

  for (std::uint32_t other = 1; peers.count() < UNPROVEN_IN_ALL; ++other) {
    UnprovenPeers::Admission admission = peers.admit(ADDRESS + other);
    ASSERT_TRUE(admission.slot.held());
    held.push_back(std::move(admission.slot));
  }
  const UnprovenPeers::Admission full = peers.admit(ADDRESS + 1000);
  EXPECT_FALSE(full.slot.held());
  EXPECT_EQ(full.refusal, "too many connections in all are still to prove the room key");

  held.front().release();
  held.front().release();  // harmless twice
  EXPECT_EQ(peers.count(), UNPROVEN_IN_ALL - 1);
  EXPECT_TRUE(peers.admit(ADDRESS).slot.held()) << "a place given back is free again (and given back once more here)";
  held.clear();
  EXPECT_EQ(peers.count(), 0u);
}

TEST(UnprovenPeers, AMovedSlotIsGivenBackOnceByItsLastHolder) {
  UnprovenPeers peers;
  UnprovenPeers::Slot first = peers.admit(ADDRESS).slot;
  UnprovenPeers::Slot second = std::move(first);
  EXPECT_FALSE(first.held());  // NOLINT(bugprone-use-after-move): a moved-from slot holds nothing
  EXPECT_EQ(peers.count(), 1u);
  UnprovenPeers::Slot third = peers.admit(ADDRESS).slot;
  third = std::move(second);  // the place `third` held is given back, `second`'s moves over
  EXPECT_EQ(peers.count(), 1u);
  third = UnprovenPeers::Slot();
  EXPECT_EQ(peers.count(), 0u);
}

}  // namespace
}  // namespace zorvi
