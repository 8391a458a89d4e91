#pragma once
// Ownership of a POSIX file descriptor: closed exactly once, when its owner goes.

#include <unistd.h>

#include <utility>

namespace zorvi {

class UniqueDescriptor {
 public:
  UniqueDescriptor() = default;
  // Takes `descriptor` as open() returned it: a negative one owns nothing.
  explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor < 0 ? -1 : descriptor) {}
  UniqueDescriptor(UniqueDescriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      descriptor_ = std::exchange(other.descriptor_, -1);
    }
    return *this;
  }
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
  ~UniqueDescriptor() { reset(); }

  int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  void reset() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
      descriptor_ = -1;
    }
  }

 private:
  int descriptor_ = -1;
};

}  // namespace zorvi
