#include "session/UnprovenPeers.h"

#include <utility>

namespace zorvi {

UnprovenPeers::Slot::Slot(Slot&& other) noexcept
    : peers_(std::exchange(other.peers_, nullptr)), address_(other.address_) {}

UnprovenPeers::Slot& UnprovenPeers::Slot::operator=(Slot&& other) noexcept {
  if (this != &other) {
    release();
    peers_ = std::exchange(other.peers_, nullptr);
    address_ = other.address_;
  }
  return *this;
}

void UnprovenPeers::Slot::release() {
  if (UnprovenPeers* const peers = std::exchange(peers_, nullptr)) {
    peers->giveBack(address_);
  }
}

UnprovenPeers::Admission UnprovenPeers::admit(std::uint32_t address) {
  if (total_ >= UNPROVEN_IN_ALL) {
    return {{}, "too many connections in all are still to prove the room key"};
  }
  std::size_t& fromAddress = perAddress_[address];
  if (fromAddress >= UNPROVEN_PER_ADDRESS) {
    return {{}, "too many connections from its address are still to prove the room key"};
  }
  ++fromAddress;
  ++total_;
  return {Slot(*this, address), {}};
}

void UnprovenPeers::giveBack(std::uint32_t address) {
  const auto entry = perAddress_.find(address);
  if (entry == perAddress_.end()) {
    return;
  }
  if (--entry->second == 0) {
    perAddress_.erase(entry);
  }
  --total_;
}

}  // namespace zorvi
