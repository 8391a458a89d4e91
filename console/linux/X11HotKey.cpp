#include "console/linux/X11HotKey.h"

#include <X11/keysym.h>

#include <algorithm>
#include <vector>

#include "platform/Log.h"
#include "platform/linux/X11Connection.h"

namespace zorvi {

struct X11HotKey::Grab {
  ~Grab() {
    if (f9 == 0) {
      return;
    }
    const X11ErrorTrap trap(display.get());
    for (const unsigned state : lockStates) {
      XUngrabKey(display.get(), f9, state, root);
    }
  }

  UniqueDisplay display;
  Window root = 0;
  KeyCode f9 = 0;                     // 0: the layout has no F9, nothing is grabbed
  std::vector<unsigned> lockStates;   // the modifier states F9 is grabbed in
  bool granted = false;
};

namespace {

// The modifier bit the key of `keysym` is mapped to, or 0 when it has none (or no key).
unsigned modifierOf(Display* display, KeySym keysym) {
  const KeyCode key = XKeysymToKeycode(display, keysym);
  const UniqueModifierMapping map(key != 0 ? XGetModifierMapping(display) : nullptr);
  if (!map) {
    return 0;
  }
  unsigned mask = 0;
  for (int modifier = 0; modifier < 8 && mask == 0; ++modifier) {
    const KeyCode* keys = map->modifiermap + modifier * map->max_keypermod;
    if (std::find(keys, keys + map->max_keypermod, key) != keys + map->max_keypermod) {
      mask = 1u << modifier;
    }
  }
  return mask;
}

// No modifier, and every combination of CapsLock, NumLock and ScrollLock that this server maps:
// a passive grab matches its modifier state exactly, so a lock left on would hide F9.
std::vector<unsigned> lockStates(Display* display) {
  std::vector<unsigned> states{0};
  for (const unsigned lock : {unsigned{LockMask}, modifierOf(display, XK_Num_Lock), modifierOf(display, XK_Scroll_Lock)}) {
    if (lock == 0) {
      continue;
    }
    const std::size_t count = states.size();
    for (std::size_t i = 0; i < count; ++i) {
      states.push_back(states[i] | lock);
    }
  }
  std::sort(states.begin(), states.end());
  states.erase(std::unique(states.begin(), states.end()), states.end());
  return states;
}

}  // namespace

std::unique_ptr<X11HotKey> X11HotKey::open(const std::string& displayName) {
  auto grab = std::make_unique<Grab>();
  grab->display = openX11Display(displayName);
  if (!grab->display) {
    return nullptr;
  }
  Display* display = grab->display.get();
  grab->root = DefaultRootWindow(display);
  grab->f9 = XKeysymToKeycode(display, XK_F9);
  if (grab->f9 == 0) {
    logEvent("hot key", "F9 is not grabbed: the keyboard layout has no F9 key");
    return std::unique_ptr<X11HotKey>(new X11HotKey(std::move(grab)));
  }
  grab->lockStates = lockStates(display);
  X11ErrorTrap trap(display);
  for (const unsigned state : grab->lockStates) {
    XGrabKey(display, grab->f9, state, grab->root, False, GrabModeAsync, GrabModeAsync);
  }
  const int error = trap.firstError();
  grab->granted = error == Success;
  if (!grab->granted) {
    logEvent("hot key", "F9 is not grabbed in every lock state: another program holds it (X error " +
                            std::to_string(error) + ")");
  }
  return std::unique_ptr<X11HotKey>(new X11HotKey(std::move(grab)));
}

X11HotKey::X11HotKey(std::unique_ptr<Grab> grab) : grab_(std::move(grab)) {}

X11HotKey::~X11HotKey() = default;

bool X11HotKey::isGrabbed() const {
  return grab_->granted;
}

int X11HotKey::connectionFd() const {
  return ConnectionNumber(grab_->display.get());
}

void X11HotKey::dispatchPending(const std::function<void()>& onF9Pressed) {
  Display* display = grab_->display.get();
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    // While F9 is held the keyboard is grabbed whole, so other keys arrive here too.
    if (event.type == KeyPress && grab_->f9 != 0 && event.xkey.keycode == grab_->f9) {
      onF9Pressed();
    }
  }
}

}  // namespace zorvi
