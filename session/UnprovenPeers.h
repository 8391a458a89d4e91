#pragma once
// How many accepted connections of a keyed room are still to prove the room key, by the peer's
// address. Until its proof a connection costs the listener a socket, a hello and a handshake, and
// anyone on the LAN can open them; so there are places for a few per address and for a few more
// than a room's machines in all, and a connection that finds none is closed at once, before
// anything is made for it. A place is held by a Slot, from admission until the connection proves
// the key or ends.
// Network thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string_view>

namespace zorvi {

inline constexpr std::size_t UNPROVEN_PER_ADDRESS = 4;
// More than a whole room: every machine of a room of 100 answers a scan, or opens its picture
// connection, at the same moment, and none of them may find the places taken by the others.
inline constexpr std::size_t UNPROVEN_IN_ALL = 128;

class UnprovenPeers {
 public:
  // One place; given back when released, moved from or destroyed. Must not outlive its UnprovenPeers.
  class Slot {
   public:
    Slot() = default;
    Slot(Slot&& other) noexcept;
    Slot& operator=(Slot&& other) noexcept;
    ~Slot() { release(); }

    void release();
    bool held() const { return peers_ != nullptr; }

   private:
    friend class UnprovenPeers;
    Slot(UnprovenPeers& peers, std::uint32_t address) : peers_(&peers), address_(address) {}

    UnprovenPeers* peers_ = nullptr;
    std::uint32_t address_ = 0;
  };

  struct Admission {
    Slot slot;                   // held when admitted
    std::string_view refusal;    // why not, in English for the diagnostic log; empty when admitted
  };
  // A place for one more unproven connection from `address` (IPv4, host order), or the reason
  // there is none.
  Admission admit(std::uint32_t address);

  std::size_t count() const { return total_; }

 private:
  void giveBack(std::uint32_t address);

  std::map<std::uint32_t, std::size_t> perAddress_;  // only addresses holding a place
  std::size_t total_ = 0;
};

}  // namespace zorvi
