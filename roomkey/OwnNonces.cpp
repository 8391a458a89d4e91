/*
 * Keeps the nonces in a multiset behind one mutex; `remove` erases a single copy, so a nonce added
 * twice stays present until it is removed twice.
 */
#include "roomkey/OwnNonces.h"

namespace zorvi {

void OwnNonces::add(const std::string& nonce) {
  const std::lock_guard lock(mutex_);
  nonces_.insert(nonce);
}

void OwnNonces::remove(const std::string& nonce) {
  const std::lock_guard lock(mutex_);
  if (const auto found = nonces_.find(nonce); found != nonces_.end()) {
    nonces_.erase(found);
  }
}

bool OwnNonces::contains(const std::string& nonce) const {
  const std::lock_guard lock(mutex_);
  return nonces_.contains(nonce);
}

}  // namespace zorvi
