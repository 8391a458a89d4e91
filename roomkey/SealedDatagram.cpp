/*
 * Seals outgoing datagram text under the room's datagram key and checks incoming datagrams in a
 * fixed order: size and magic, size bound, tag, own run, nonce, run count. Only a datagram that
 * passes every check reaches the two memories and yields its text.
 */
#include "roomkey/SealedDatagram.h"

#include <algorithm>
#include <utility>

namespace zorvi {
namespace {

constexpr std::size_t SEAL_HEAD_BYTES = SEALED_DATAGRAM_MAGIC.size() + DATAGRAM_NONCE_BYTES;
constexpr std::size_t RUN_HEADER_BYTES = DATAGRAM_RUN_BYTES + DATAGRAM_COUNT_BYTES;
// 4 + 16 bytes of head, 8 + 8 of run header and a 32-byte tag make 68, leaving at most 444 bytes
// of text under the 512-byte bound.
constexpr std::size_t SMALLEST_SEALED_BYTES = SEAL_HEAD_BYTES + RUN_HEADER_BYTES + SHA256_BYTES;

std::string bigEndian(std::uint64_t value) {
  std::string bytes(DATAGRAM_COUNT_BYTES, '\0');
  // Fills from the last byte back: 258 gives six zero bytes, then 0x01, 0x02.
  for (std::size_t index = DATAGRAM_COUNT_BYTES; index-- > 0; value >>= 8) {
    bytes[index] = static_cast<char>(value & 0xFF);
  }
  return bytes;
}

std::uint64_t readBigEndian(std::string_view bytes) {
  std::uint64_t value = 0;
  for (const char byte : bytes) {
    value = (value << 8) | static_cast<unsigned char>(byte);
  }
  return value;
}

}  // namespace

bool ReplayMemory::remember(const std::string& nonce) {
  // A repeat is refused without touching the order, so replaying it does not keep it remembered
  // any longer.
  if (!known_.insert(nonce).second) {
    return false;
  }
  order_.push_back(nonce);
  // The set and the deque hold the same nonces; past capacity the oldest leaves both.
  if (order_.size() > capacity_) {
    known_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

bool RunMemory::advance(const std::string& run, std::uint64_t count) {
  const auto known = std::find_if(runs_.begin(), runs_.end(), [&](const auto& entry) { return entry.first == run; });
  if (known != runs_.end()) {
    // A refused count leaves the entry in place; an accepted one is moved to the back as the most
    // recently heard.
    if (count <= known->second) {
      return false;
    }
    runs_.erase(known);
  }
  // An unknown run takes any count.
  runs_.emplace_back(run, count);
  if (runs_.size() > capacity_) {
    runs_.pop_front();
  }
  return true;
}

DatagramSeal::DatagramSeal(Crypto& crypto, std::string datagramKey, std::size_t replayCapacity)
    : crypto_(crypto),
      key_(std::move(datagramKey)),
      run_(crypto.randomBytes(DATAGRAM_RUN_BYTES)),
      seen_(replayCapacity) {}

std::string DatagramSeal::seal(std::string_view text) {
  if (run_.size() != DATAGRAM_RUN_BYTES || SMALLEST_SEALED_BYTES + text.size() > MAX_SEALED_DATAGRAM_BYTES) {
    return {};
  }
  const std::string nonce = crypto_.randomBytes(DATAGRAM_NONCE_BYTES);
  if (nonce.size() != DATAGRAM_NONCE_BYTES) {
    return {};
  }
  // The pre-increment makes the first count 1 and gives concurrent sealers distinct counts; a
  // failed nonce above leaves the count unused.
  std::string sealed = std::string(SEALED_DATAGRAM_MAGIC) + nonce + run_ + bigEndian(++sealed_) + std::string(text);
  const std::string tag = crypto_.hmacSha256(key_, sealed);
  if (tag.size() != SHA256_BYTES) {
    return {};
  }
  return sealed + tag;
}

OpenedDatagram DatagramSeal::open(std::string_view datagram) {
  if (datagram.size() < SMALLEST_SEALED_BYTES || !datagram.starts_with(SEALED_DATAGRAM_MAGIC)) {
    return {DatagramVerdict::NotSealed, {}};
  }
  if (datagram.size() > MAX_SEALED_DATAGRAM_BYTES) {
    return {DatagramVerdict::Oversized, {}};
  }
  const std::string_view tagged = datagram.substr(0, datagram.size() - SHA256_BYTES);
  // A platform failure gives an empty tag, which matches nothing: the datagram is refused.
  if (!sameBytes(crypto_.hmacSha256(key_, tagged), datagram.substr(tagged.size()))) {
    return {DatagramVerdict::WrongTag, {}};
  }
  // The run sits right after the 20-byte head.
  const std::string run(tagged.substr(SEAL_HEAD_BYTES, DATAGRAM_RUN_BYTES));
  if (run == run_) {
    return {DatagramVerdict::Own, {}};
  }
  // Only a datagram whose tag is right is remembered, so forged ones cannot push real nonces or
  // runs out.
  if (!seen_.remember(std::string(tagged.substr(SEALED_DATAGRAM_MAGIC.size(), DATAGRAM_NONCE_BYTES)))) {
    return {DatagramVerdict::Replayed, {}};
  }
  // The nonce was already remembered above, so a stale datagram's nonce also counts as seen from
  // now on.
  if (!runs_.advance(run, readBigEndian(tagged.substr(SEAL_HEAD_BYTES + DATAGRAM_RUN_BYTES, DATAGRAM_COUNT_BYTES)))) {
    return {DatagramVerdict::Stale, {}};
  }
  return {DatagramVerdict::Taken, std::string(tagged.substr(SEAL_HEAD_BYTES + RUN_HEADER_BYTES))};
}

std::string_view describe(DatagramVerdict verdict) {
  switch (verdict) {
    case DatagramVerdict::Taken:
      return "taken";
    case DatagramVerdict::NotSealed:
      return "it is not sealed with a room key";
    case DatagramVerdict::Oversized:
      return "it is larger than any sealed datagram (its tag was not checked)";
    case DatagramVerdict::WrongTag:
      return "its tag does not match the room key";
    case DatagramVerdict::Own:
      return "it is this program's own";
    case DatagramVerdict::Replayed:
      return "it repeats a datagram already taken";
    case DatagramVerdict::Stale:
      return "its sender has since sent a newer one (a recorded datagram replayed)";
  }
  // Reached only for a value outside the enumerators.
  return "an unknown verdict";
}

}  // namespace zorvi
