#include "platform/win32/ComApartment.h"

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <thread>

namespace zorvi {
namespace {

// The apartment the calling thread is in now; nothing when COM is not entered on it.
std::optional<APTTYPE> currentApartment() {
  APTTYPE type{};
  APTTYPEQUALIFIER qualifier{};
  if (FAILED(CoGetApartmentType(&type, &qualifier))) {
    return std::nullopt;
  }
  return type;
}

// On a thread of its own, where COM starts out not entered.
void onFreshThread(const std::function<void()>& body) {
  std::thread thread(body);
  thread.join();
}

TEST(ComApartment, EntersTheKindAskedForAndLeavesWhenItGoes) {
  struct Case {
    ComApartmentKind kind;
    APTTYPE apartment;
  };
  for (const Case& tested : {Case{ComApartmentKind::ApartmentThreaded, APTTYPE_MAINSTA},
                             Case{ComApartmentKind::Multithreaded, APTTYPE_MTA}}) {
    bool entered = false;
    std::optional<APTTYPE> inside;
    std::optional<APTTYPE> after;
    onFreshThread([&] {
      {
        const ComApartment com(tested.kind);
        entered = com.entered();
        inside = currentApartment();
      }
      after = currentApartment();
    });
    EXPECT_TRUE(entered);
    ASSERT_TRUE(inside);
    // The first single-threaded apartment of a process is its main one.
    if (tested.apartment == APTTYPE_MAINSTA) {
      EXPECT_TRUE(*inside == APTTYPE_MAINSTA || *inside == APTTYPE_STA) << *inside;
    } else {
      EXPECT_EQ(*inside, APTTYPE_MTA);
    }
    EXPECT_FALSE(after);
  }
}

// A thread already in the other kind of apartment keeps it: the second is not entered, and its
// going does not leave the first.
TEST(ComApartment, AThreadInTheOtherKindKeepsItsApartment) {
  bool entered = true;
  std::optional<APTTYPE> after;
  onFreshThread([&] {
    const ComApartment gui(ComApartmentKind::ApartmentThreaded);
    {
      const ComApartment worker(ComApartmentKind::Multithreaded);
      entered = worker.entered();
    }
    after = currentApartment();
  });
  EXPECT_FALSE(entered);
  ASSERT_TRUE(after);
  EXPECT_NE(*after, APTTYPE_MTA);
}

}  // namespace
}  // namespace zorvi
