#pragma once
// The handshake nonces this program has sent and not yet finished with. A peer whose hello
// carries one of them is this program itself (a connection that leads back to its own listener,
// or a relay that turns its hello round): the handshake refuses it. Any thread.

#include <mutex>
#include <string>
#include <unordered_set>

namespace zorvi {

class OwnNonces {
 public:
  void add(const std::string& nonce);
  void remove(const std::string& nonce);
  bool contains(const std::string& nonce) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_multiset<std::string> nonces_;
};

}  // namespace zorvi
