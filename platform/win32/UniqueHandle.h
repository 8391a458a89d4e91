/*
 * A move-only owner: each move leaves the source empty, and reset or destruction closes a held
 * handle, then nulls it.
 */
#pragma once
// Ownership of a kernel HANDLE: closed exactly once, when its owner goes.

#include <windows.h>

#include <utility>

namespace zorvi {

class UniqueHandle {
 public:
  UniqueHandle() = default;
  // INVALID_HANDLE_VALUE is stored as null, so either failure value reads as empty and is never
  // closed.
  explicit UniqueHandle(HANDLE handle) : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    // Without this guard a self-move would close the handle it then keeps.
    if (this != &other) {
      reset();
      handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  void reset() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
      handle_ = nullptr;
    }
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace zorvi
