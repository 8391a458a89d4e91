#pragma once
// The calling thread's COM apartment, entered when made and left when it goes (only if entering
// succeeded): apartment-threaded on the GUI thread (the profile's script control lives there),
// multithreaded on a worker thread (the picture thread's codecs). Made and gone on one thread.

#include <objbase.h>

namespace zorvi {

enum class ComApartmentKind { ApartmentThreaded, Multithreaded };

class ComApartment {
 public:
  explicit ComApartment(ComApartmentKind kind)
      : entered_(SUCCEEDED(CoInitializeEx(
            nullptr, kind == ComApartmentKind::ApartmentThreaded ? COINIT_APARTMENTTHREADED : COINIT_MULTITHREADED))) {}
  ~ComApartment() {
    if (entered_) {
      CoUninitialize();
    }
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // False when COM was not entered here (the thread was already in an apartment of the other kind).
  bool entered() const { return entered_; }

 private:
  const bool entered_;
};

}  // namespace zorvi
