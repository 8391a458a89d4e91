#include "roomkey/SealedDatagram.h"

#include <utility>

namespace zorvi {
namespace {

constexpr std::size_t SEAL_HEAD_BYTES = SEALED_DATAGRAM_MAGIC.size() + DATAGRAM_NONCE_BYTES;

}  // namespace

bool ReplayMemory::remember(const std::string& nonce) {
  if (!known_.insert(nonce).second) {
    return false;
  }
  order_.push_back(nonce);
  if (order_.size() > capacity_) {
    known_.erase(order_.front());
    order_.pop_front();
  }
  return true;
}

DatagramSeal::DatagramSeal(Crypto& crypto, std::string datagramKey, std::size_t replayCapacity)
    : crypto_(crypto), key_(std::move(datagramKey)), seen_(replayCapacity) {}

std::string DatagramSeal::seal(std::string_view text) const {
  const std::string nonce = crypto_.randomBytes(DATAGRAM_NONCE_BYTES);
  if (nonce.size() != DATAGRAM_NONCE_BYTES) {
    return {};
  }
  std::string sealed = std::string(SEALED_DATAGRAM_MAGIC) + nonce + std::string(text);
  const std::string tag = crypto_.hmacSha256(key_, sealed);
  if (tag.size() != SHA256_BYTES) {
    return {};
  }
  return sealed + tag;
}

OpenedDatagram DatagramSeal::open(std::string_view datagram) {
  if (datagram.size() < SEAL_HEAD_BYTES + SHA256_BYTES || !datagram.starts_with(SEALED_DATAGRAM_MAGIC)) {
    return {DatagramVerdict::NotSealed, {}};
  }
  const std::string_view tagged = datagram.substr(0, datagram.size() - SHA256_BYTES);
  // A platform failure gives an empty tag, which matches nothing: the datagram is refused.
  if (!sameBytes(crypto_.hmacSha256(key_, tagged), datagram.substr(tagged.size()))) {
    return {DatagramVerdict::WrongTag, {}};
  }
  // Only a datagram whose tag is right is remembered, so forged ones cannot push real nonces out.
  if (!seen_.remember(std::string(tagged.substr(SEALED_DATAGRAM_MAGIC.size(), DATAGRAM_NONCE_BYTES)))) {
    return {DatagramVerdict::Replayed, {}};
  }
  return {DatagramVerdict::Taken, std::string(tagged.substr(SEAL_HEAD_BYTES))};
}

std::string_view describe(DatagramVerdict verdict) {
  switch (verdict) {
    case DatagramVerdict::Taken:
      return "taken";
    case DatagramVerdict::NotSealed:
      return "it is not sealed with a room key";
    case DatagramVerdict::WrongTag:
      return "its tag does not match the room key";
    case DatagramVerdict::Replayed:
      return "it repeats a datagram already taken";
  }
  return "an unknown verdict";
}

}  // namespace zorvi
