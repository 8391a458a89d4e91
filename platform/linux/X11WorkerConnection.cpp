#include "platform/linux/X11WorkerConnection.h"

#include <mutex>
#include <set>
#include <utility>

// Last: Xlibint.h, which holds the hooks a connection has for its own errors, defines min and max
// as macros, which the standard headers must not see.
#include <X11/Xlib.h>
#include <X11/Xlibint.h>

namespace zorvi {
namespace {

// Xlib's handler for a lost connection is one for the whole process, and its default ends the
// process before the connection's own exit handler is asked. This one returns for the worker
// connections, so that their exit handler marks them lost, and hands every other connection to
// the handler installed before it. A static registry: the handler is a plain function pointer.
struct WorkerConnections {
  std::mutex mutex;
  // A multiset: a connection opened on another thread may get the address of one just closed
  // before that one is forgotten.
  std::multiset<Display*> displays;
  XIOErrorHandler previousHandler = nullptr;
};

WorkerConnections& workerConnections() {
  static WorkerConnections registry;
  return registry;
}

int onIoError(Display* display) {
  WorkerConnections& registry = workerConnections();
  XIOErrorHandler previous = nullptr;
  {
    const std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.displays.contains(display)) {
      return 0;
    }
    previous = registry.previousHandler;
  }
  return previous != nullptr ? previous(display) : 0;
}

void watch(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    const XIOErrorHandler previous = XSetIOErrorHandler(&onIoError);
    const std::lock_guard<std::mutex> lock(workerConnections().mutex);
    workerConnections().previousHandler = previous;
  });
  const std::lock_guard<std::mutex> lock(workerConnections().mutex);
  workerConnections().displays.insert(display);
}

void forget(Display* display) {
  const std::lock_guard<std::mutex> lock(workerConnections().mutex);
  std::multiset<Display*>& displays = workerConnections().displays;
  displays.erase(displays.find(display));
}

// Asked by _XReply about an error before the process's handler is: the request's reply fails.
int answerWithFailedReply(Display*, xError*, XExtCodes*, int* returned) {
  *returned = 0;
  return True;
}

}  // namespace

std::unique_ptr<X11WorkerConnection> X11WorkerConnection::open(const std::string& displayName) {
  UniqueDisplay display = openX11Display(displayName);
  if (!display) {
    return nullptr;
  }
  // The connection's own extension record, which holds nothing but the error hook; Xlib frees it
  // with the connection.
  XExtCodes* const codes = XAddExtension(display.get());
  if (codes == nullptr) {
    return nullptr;
  }
  XESetError(display.get(), codes->extension, &answerWithFailedReply);
  return std::unique_ptr<X11WorkerConnection>(new X11WorkerConnection(std::move(display)));
}

X11WorkerConnection::X11WorkerConnection(UniqueDisplay display) : display_(std::move(display)) {
  watch(display_.get());
  XSetIOErrorExitHandler(display_.get(), &X11WorkerConnection::onLost, this);
}

// Closed while still watched: closing a lost connection meets the loss again.
X11WorkerConnection::~X11WorkerConnection() {
  Display* const display = display_.get();
  display_.reset();
  forget(display);
}

void X11WorkerConnection::onLost(Display*, void* connection) {
  static_cast<X11WorkerConnection*>(connection)->lost_ = true;
}

}  // namespace zorvi
