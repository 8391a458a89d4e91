#pragma once
// A client connection for a thread of its own (the picture thread's screen grabber), which neither
// a lost server nor a failed request can end. Xlib's handlers for both are the whole process's, and
// their defaults end it; X11ErrorTrap swaps the error handler for the GUI thread's connections and
// cannot serve a second thread. Here the connection itself answers:
// - an error of a request that waits for its reply (XGetImage, XGetGeometry...) makes that reply
//   fail, as if the request had given nothing, and never reaches the process's error handler;
// - a lost server marks the connection lost, and every later request does nothing.
// Requests that wait for no reply may still end the process on an error: the thread sends none
// that can fail. Xlib's header stays out, as in X11Display.h.

#include <memory>
#include <string>

#include "platform/linux/X11Display.h"

namespace zorvi {

class X11WorkerConnection {
 public:
  // A connection to the X server `displayName` names (":1"; empty: $DISPLAY). Nothing when there
  // is none.
  static std::unique_ptr<X11WorkerConnection> open(const std::string& displayName);
  // Closes the connection, lost or not.
  ~X11WorkerConnection();
  X11WorkerConnection(const X11WorkerConnection&) = delete;
  X11WorkerConnection& operator=(const X11WorkerConnection&) = delete;

  _XDisplay* display() const { return display_.get(); }
  // True once the server is gone (it ended, the session logged out): nothing more can be asked.
  bool lost() const { return lost_; }

 private:
  explicit X11WorkerConnection(UniqueDisplay display);
  static void onLost(_XDisplay* display, void* connection);

  UniqueDisplay display_;
  bool lost_ = false;
};

}  // namespace zorvi
