#pragma once
// What runs over and over (a screen grabbed twice a second, a picture decoded as each arrives) and
// fails the same way every time (a locked screen, a machine that keeps sending broken pictures)
// would fill the log: only the first failure after a success, or the first ever, is logged.

#include <utility>

namespace zorvi {

class FailureStreak {
 public:
  // Counts a failure; true when it starts a streak, and the caller logs it.
  bool failed() { return !std::exchange(failing_, true); }
  void succeeded() { failing_ = false; }

 private:
  bool failing_ = false;
};

}  // namespace zorvi
