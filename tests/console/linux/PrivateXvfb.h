#pragma once
// An Xvfb of the test's own: it picks a free display number itself (-displayfd), listens on no TCP
// port and is ended with the object. The tests need no DISPLAY and never touch the user's.

#include <sys/types.h>

#include <string>

namespace zorvi::test {

class PrivateXvfb {
 public:
  // Starts Xvfb with one screen of width x height at `depth` bits and waits, at most ten seconds,
  // for it to name its display. displayName() is empty when it did not (Xvfb missing, a depth it
  // refuses).
  PrivateXvfb(int width, int height, int depth);
  // Ends the server: SIGTERM, then SIGKILL if it has not gone within five seconds.
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  const std::string& displayName() const { return displayName_; }

 private:
  pid_t pid_ = -1;
  std::string displayName_;
};

}  // namespace zorvi::test
