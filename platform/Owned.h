#pragma once
// The one shape every OS object is owned in, on every OS: an Owned value is released exactly once,
// when its owner goes, and is moved but never copied. Each OS folder names its kinds (a kernel
// handle, a file descriptor, a display...) with traits of this form:
//
//   struct Traits {
//     using Value = ...;           // what the OS hands out
//     static Value none();         // what an owner of nothing holds
//     static bool isValid(Value);  // false for every value the OS uses to say "nothing made"
//     static void close(Value);    // releases a valid value
//   };
//
// An owner given a value that is not valid holds none, so the result of a failed creation can be
// owned like any other and tested with operator bool.

#include <type_traits>
#include <utility>

namespace zorvi {

template <class Traits>
class Owned {
 public:
  using Value = typename Traits::Value;

  Owned() = default;
  explicit Owned(Value value) noexcept : value_(Traits::isValid(value) ? value : Traits::none()) {}
  Owned(Owned&& other) noexcept : value_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      reset(other.release());
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  Value get() const noexcept { return value_; }
  explicit operator bool() const noexcept { return Traits::isValid(value_); }
  Value operator->() const noexcept
    requires std::is_pointer_v<Value>
  {
    return value_;
  }

  // Releases what is held, then holds `value` (nothing by default).
  void reset(Value value = Traits::none()) noexcept {
    const Value previous = std::exchange(value_, Traits::isValid(value) ? value : Traits::none());
    if (Traits::isValid(previous)) {
      Traits::close(previous);
    }
  }

  // Gives the value up unreleased, for something else that releases it (or that already has).
  Value release() noexcept { return std::exchange(value_, Traits::none()); }

 private:
  Value value_ = Traits::none();
};

// The part of the traits shared by the kinds handed out as pointers (Windows handles are), where
// null means nothing: a kind's traits derive from it and add close().
template <class Pointer>
struct NullMeansNone {
  using Value = Pointer;
  static Value none() { return nullptr; }
  static bool isValid(Value value) { return value != nullptr; }
};

}  // namespace zorvi
