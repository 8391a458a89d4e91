// GoogleTest before any X header: Xlib defines None and Bool as macros.
#include <gtest/gtest.h>

#include "console/linux/X11HotKey.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <chrono>
#include <vector>

#include "platform/linux/X11Connection.h"
#include "tests/console/linux/TestFiles.h"
#include "tests/input/linux/PrivateXvfb.h"

namespace zorvi {
namespace {

constexpr auto EVENT_BOUND = std::chrono::seconds(5);
// After the last expected press: how long to keep reading for one too many.
constexpr auto SETTLE = std::chrono::milliseconds(300);

// Another client of the same server: it presses keys through XTest, as the agent's input replay
// and a user's keyboard do, and can hold grabs of its own.
class Keyboard {
 public:
  explicit Keyboard(const std::string& displayName) : display_(openX11Display(displayName)) {}

  bool usable() const {
    int event = 0, error = 0, major = 0, minor = 0;
    return display_ && XTestQueryExtension(display_.get(), &event, &error, &major, &minor);
  }
  Display* display() const { return display_.get(); }

  void press(KeySym key) { send(key, True); }
  void release(KeySym key) { send(key, False); }
  void tap(KeySym key) {
    press(key);
    release(key);
  }

  // The server's modifier state now: shift, lock and the mod bits.
  unsigned modifierState() const {
    XkbStateRec state{};
    XkbGetState(display_.get(), XkbUseCoreKbd, &state);
    return state.mods;
  }

  // The error of a passive grab of F9 without modifiers by this client, or Success.
  int grabF9() {
    X11ErrorTrap trap(display_.get());
    XGrabKey(display_.get(), XKeysymToKeycode(display_.get(), XK_F9), 0, DefaultRootWindow(display_.get()), False,
             GrabModeAsync, GrabModeAsync);
    return trap.firstError();
  }

  void ungrabF9() {
    XUngrabKey(display_.get(), XKeysymToKeycode(display_.get(), XK_F9), 0, DefaultRootWindow(display_.get()));
    XSync(display_.get(), False);
  }

 private:
  void send(KeySym key, Bool down) {
    XTestFakeKeyEvent(display_.get(), XKeysymToKeycode(display_.get(), key), down, CurrentTime);
    XSync(display_.get(), False);
  }

  UniqueDisplay display_;
};

class X11HotKeyTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(xvfb.displayName().empty()) << "Xvfb did not start";
    ASSERT_TRUE(keyboard.usable()) << "no XTest on the test server";
  }

  void openHotKey() {
    hotKey = X11HotKey::open(xvfb.displayName());
    ASSERT_TRUE(hotKey);
    ASSERT_GE(hotKey->connectionFd(), 0);
    dispatch();  // what Xlib read while the grabs were set up
  }

  void dispatch() {
    hotKey->dispatchPending([this] { ++presses; });
  }

  // Dispatches only when the connection's descriptor says there is something to read, as the main
  // loop does, until `count` presses were seen or the bound passes; then reads a little longer, so
  // that a press counted too many shows.
  void readPresses(int count) {
    const auto deadline = std::chrono::steady_clock::now() + EVENT_BOUND;
    while (presses < count && waitReadable(deadline)) {
      dispatch();
    }
    while (waitReadable(std::chrono::steady_clock::now() + SETTLE)) {
      dispatch();
    }
  }

  bool waitReadable(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd watched{hotKey->connectionFd(), POLLIN, 0};
    return left.count() > 0 && ::poll(&watched, 1, static_cast<int>(left.count())) > 0;
  }

  test::PrivateXvfb xvfb{{64, 48, 24}};
  Keyboard keyboard{xvfb.displayName()};
  std::unique_ptr<X11HotKey> hotKey;
  int presses = 0;
};

struct LockCase {
  const char* name;
  std::vector<KeySym> locks;
  unsigned stateAfter;  // Xvfb's keymap puts NumLock on Mod2
  friend void PrintTo(const LockCase& c, std::ostream* os) { *os << c.name; }
};

class HotKeyLockTest : public X11HotKeyTest, public testing::WithParamInterface<LockCase> {};

TEST_P(HotKeyLockTest, EachF9PressCallsBackOnceAndOtherKeysNever) {
  openHotKey();
  EXPECT_TRUE(hotKey->isGrabbed());
  for (const KeySym lock : GetParam().locks) {
    keyboard.tap(lock);
  }
  ASSERT_EQ(keyboard.modifierState(), GetParam().stateAfter);

  keyboard.tap(XK_F9);
  keyboard.tap(XK_F9);
  readPresses(2);
  EXPECT_EQ(presses, 2);

  // Held F9 grabs the whole keyboard, so these reach the hot key's connection too.
  keyboard.press(XK_F9);
  keyboard.tap(XK_a);
  keyboard.tap(XK_F8);
  keyboard.release(XK_F9);
  keyboard.tap(XK_F10);
  keyboard.tap(XK_F9);
  readPresses(4);
  EXPECT_EQ(presses, 4);
}

INSTANTIATE_TEST_SUITE_P(Locks, HotKeyLockTest,
                         testing::Values(LockCase{"no_lock", {}, 0},
                                         LockCase{"num_lock", {XK_Num_Lock}, Mod2Mask},
                                         LockCase{"caps_lock", {XK_Caps_Lock}, LockMask},
                                         LockCase{"num_and_caps_lock", {XK_Num_Lock, XK_Caps_Lock}, Mod2Mask | LockMask}),
                         [](const testing::TestParamInfo<LockCase>& named) { return std::string(named.param.name); });

TEST_F(X11HotKeyTest, F9HeldByAnotherProgramIsReportedAndTheOtherLockStatesStillWork) {
  ASSERT_EQ(keyboard.grabF9(), Success);
  openHotKey();
  EXPECT_FALSE(hotKey->isGrabbed());

  keyboard.tap(XK_F9);  // the other program's
  keyboard.tap(XK_Num_Lock);
  keyboard.tap(XK_F9);
  readPresses(1);
  EXPECT_EQ(presses, 1);
}

TEST_F(X11HotKeyTest, TheGrabIsHeldWhileTheObjectLivesAndReleasedWithIt) {
  openHotKey();
  EXPECT_EQ(keyboard.grabF9(), BadAccess);
  hotKey.reset();
  EXPECT_EQ(keyboard.grabF9(), Success);
  keyboard.ungrabF9();
}

TEST(X11HotKeyOpen, NoXServerGivesNothing) {
  const test::EnvironmentValue noDisplay("DISPLAY", std::nullopt);
  EXPECT_FALSE(X11HotKey::open());
  EXPECT_FALSE(X11HotKey::open(":65000"));
}

}  // namespace
}  // namespace zorvi
