#pragma once
// An Xvfb of the test's own: it picks a free display number and announces it through -displayfd,
// listens on no TCP port, and is ended when the object goes. Nothing of the caller's DISPLAY is used.

#include <sys/types.h>

#include <ostream>
#include <string>
#include <vector>

namespace zorvi::test {

struct XvfbScreen {
  int width;
  int height;
  int depth;
  friend std::ostream& operator<<(std::ostream& out, const XvfbScreen& screen) {
    return out << screen.width << "x" << screen.height << "x" << screen.depth;
  }
};

class PrivateXvfb {
 public:
  // Starts the server with one screen and waits up to ten seconds for its display number.
  // `extraArguments` go to Xvfb as they are ("-extension", "XTEST" turns XTEST off).
  explicit PrivateXvfb(XvfbScreen screen, const std::vector<std::string>& extraArguments = {});
  ~PrivateXvfb();
  PrivateXvfb(const PrivateXvfb&) = delete;
  PrivateXvfb& operator=(const PrivateXvfb&) = delete;

  bool running() const { return process_ > 0 && !displayName_.empty(); }
  // ":N", empty until the server has announced itself.
  const std::string& displayName() const { return displayName_; }
  // Why the server is not running, for the test's failure message.
  const std::string& failure() const { return failure_; }

  // Ends the server now: SIGTERM, then SIGKILL if it has not ended within five seconds.
  void stop();

 private:
  void waitForDisplayNumber(int announcement);

  pid_t process_ = -1;
  std::string displayName_;
  std::string failure_;
};

}  // namespace zorvi::test
