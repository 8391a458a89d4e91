#include "input/linux/X11InputInjection.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "input/linux/VirtualKeyMapping.h"
#include "platform/GbkText.h"

namespace zorvi {
namespace {

unsigned int xButtonOf(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return Button1;
    case MouseButton::Right: return Button3;
    case MouseButton::Middle: return Button2;
  }
  return Button1;
}

// Xlib's handler for a lost connection is one for the whole process, and its default ends the
// process before a connection's own exit handler is asked. This one returns for the connections of
// replay, so that their exit handler marks them lost, and hands every other connection to the
// handler installed before it. A static registry: the handler is a plain function pointer.
struct LostConnections {
  std::mutex mutex;
  std::set<Display*> replayDisplays;
  XIOErrorHandler previousHandler = nullptr;
};

LostConnections& lostConnections() {
  static LostConnections registry;
  return registry;
}

int onIoError(Display* display) {
  LostConnections& registry = lostConnections();
  XIOErrorHandler previous = nullptr;
  {
    const std::lock_guard<std::mutex> lock(registry.mutex);
    if (registry.replayDisplays.contains(display)) {
      return 0;
    }
    previous = registry.previousHandler;
  }
  return previous != nullptr ? previous(display) : 0;
}

void watchConnection(Display* display) {
  static std::once_flag installed;
  std::call_once(installed, [] {
    XIOErrorHandler previous = XSetIOErrorHandler(&onIoError);
    const std::lock_guard<std::mutex> lock(lostConnections().mutex);
    lostConnections().previousHandler = previous;
  });
  const std::lock_guard<std::mutex> lock(lostConnections().mutex);
  lostConnections().replayDisplays.insert(display);
}

void forgetConnection(Display* display) {
  const std::lock_guard<std::mutex> lock(lostConnections().mutex);
  lostConnections().replayDisplays.erase(display);
}

std::string whyNoDisplay(const std::string& displayName) {
  if (!displayName.empty()) {
    return "cannot open X display " + gbkFromUtf8(displayName);
  }
  const char* fromEnvironment = std::getenv("DISPLAY");
  if (fromEnvironment == nullptr || fromEnvironment[0] == '\0') {
    return "no X display: DISPLAY is not set";
  }
  return "cannot open X display " + gbkFromUtf8(fromEnvironment) + " (from DISPLAY)";
}

}  // namespace

OpenedInjection<X11InputInjection> X11InputInjection::open(const std::string& displayName) {
  UniqueDisplay connection = openX11Display(displayName);
  if (!connection) {
    return {nullptr, whyNoDisplay(displayName)};
  }
  Display* display = connection.get();
  const std::string shownName = gbkFromUtf8(DisplayString(display));
  int xtestEvents = 0;
  int xtestErrors = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(display, &xtestEvents, &xtestErrors, &major, &minor)) {
    return {nullptr, "X display " + shownName + " has no XTEST extension"};
  }
  int randrEvents = -1;
  int randrErrors = 0;
  if (XRRQueryExtension(display, &randrEvents, &randrErrors)) {
    // Screen changes reach this connection as events, so the size is known without asking.
    XRRSelectInput(display, DefaultRootWindow(display), RRScreenChangeNotifyMask);
  } else {
    randrEvents = -1;
  }
  std::unique_ptr<X11InputInjection> injection(new X11InputInjection(std::move(connection), randrEvents));
  return {std::move(injection), "X display " + shownName + " through XTEST " + std::to_string(major) + "." +
                                    std::to_string(minor) + (randrEvents >= 0 ? " with RandR" : "")};
}

X11InputInjection::X11InputInjection(UniqueDisplay display, int randrEventBase)
    : display_(std::move(display)), randrEventBase_(randrEventBase) {
  // A lost server must not end the agent: the connection is marked lost instead.
  watchConnection(display_.get());
  XSetIOErrorExitHandler(display_.get(), &X11InputInjection::onConnectionLost, this);
  mode_ = readDisplayMode();
}

// Closed while still watched, so that an error while closing is taken for this connection's.
X11InputInjection::~X11InputInjection() {
  Display* const display = display_.get();
  display_.reset();
  forgetConnection(display);
}

void X11InputInjection::onConnectionLost(Display*, void* injection) {
  static_cast<X11InputInjection*>(injection)->connected_ = false;
}

void X11InputInjection::followServerChanges() {
  bool screenChanged = false;
  while (connected_ && XPending(display_.get()) > 0) {
    XEvent event;
    XNextEvent(display_.get(), &event);
    if (event.type == MappingNotify) {
      // Without this, keys would still be looked up in the layout of the moment the connection opened.
      XRefreshKeyboardMapping(&event.xmapping);
    } else if (randrEventBase_ >= 0 && event.type == randrEventBase_ + RRScreenChangeNotify) {
      XRRUpdateConfiguration(&event);
      screenChanged = true;
    }
  }
  if (screenChanged && connected_) {
    mode_ = readDisplayMode();
  }
}

DisplayMode X11InputInjection::readDisplayMode() {
  const int screen = DefaultScreen(display_.get());
  short refresh = 0;
  if (randrEventBase_ >= 0) {
    XRRScreenConfiguration* configuration = XRRGetScreenInfo(display_.get(), RootWindow(display_.get(), screen));
    if (configuration != nullptr) {
      refresh = XRRConfigCurrentRate(configuration);
      XRRFreeScreenConfigInfo(configuration);
    }
  }
  if (!connected_) {
    return DisplayMode{};
  }
  return displayModeFromFields(static_cast<std::uint32_t>(DefaultDepth(display_.get(), screen)),
                               static_cast<std::uint32_t>(DisplayWidth(display_.get(), screen)),
                               static_cast<std::uint32_t>(DisplayHeight(display_.get(), screen)),
                               static_cast<std::uint32_t>(std::max<short>(refresh, 0)));
}

DisplayMode X11InputInjection::queryDisplayMode() {
  followServerChanges();
  return connected_ ? mode_ : DisplayMode{};
}

void X11InputInjection::setCursorPos(ScreenPoint position) {
  followServerChanges();
  if (!connected_) {
    return;
  }
  const int x = std::clamp(position.x, 0, std::max(0, mode_.width - 1));
  const int y = std::clamp(position.y, 0, std::max(0, mode_.height - 1));
  XTestFakeMotionEvent(display_.get(), DefaultScreen(display_.get()), x, y, CurrentTime);
  XFlush(display_.get());
}

void X11InputInjection::keyAction(std::uint32_t virtualKey, bool press) {
  followServerChanges();
  const std::optional<std::uint32_t> keysym = VirtualKeyMapping::keysymOf(virtualKey);
  if (!connected_ || !keysym) {
    return;
  }
  KeyCode keycode = XKeysymToKeycode(display_.get(), *keysym);
  if (const std::optional<std::uint32_t> layoutKeysym = VirtualKeyMapping::layoutKeysymOf(virtualKey);
      keycode == 0 && layoutKeysym) {
    keycode = XKeysymToKeycode(display_.get(), *layoutKeysym);
  }
  if (keycode == 0) {
    return;
  }
  XTestFakeKeyEvent(display_.get(), keycode, press ? True : False, CurrentTime);
  XFlush(display_.get());
}

void X11InputInjection::mouseButton(MouseButton button, bool press) {
  followServerChanges();
  if (!connected_) {
    return;
  }
  XTestFakeButtonEvent(display_.get(), xButtonOf(button), press ? True : False, CurrentTime);
  XFlush(display_.get());
}

}  // namespace zorvi
