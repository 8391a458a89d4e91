/*
 * Records a BIOS name only once under a mutex; readers get a copy, empty until one is recorded.
 */
#include "profile/KeptBios.h"

#include <utility>

namespace zorvi {

void KeptBios::keep(std::string biosName) {
  const std::lock_guard lock(mutex_);
  if (!kept_) {
    kept_ = true;
    name_ = std::move(biosName);
  }
}

std::string KeptBios::name() const {
  const std::lock_guard lock(mutex_);
  return name_;
}

}  // namespace zorvi
