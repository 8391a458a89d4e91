#pragma once
// The GUI thread's single-threaded COM apartment, for the script control the profile uses:
// entered when made, left when it goes (only if entering succeeded).

#include <objbase.h>

namespace zorvi {

class ComApartment {
 public:
  ComApartment() : entered_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ~ComApartment() {
    if (entered_) {
      CoUninitialize();
    }
  }
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

 private:
  const bool entered_;
};

}  // namespace zorvi
