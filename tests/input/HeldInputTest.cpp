#include "input/HeldInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zorvi {
namespace {

class RecordingInjection final : public InputInjection {
 public:
  DisplayMode queryDisplayMode() override { return DisplayMode{32, 800, 600, 60}; }
  void setCursorPos(ScreenPoint position) override {
    calls.push_back("cursor " + std::to_string(position.x) + "," + std::to_string(position.y));
  }
  void keyAction(std::uint32_t virtualKey, bool press) override {
    calls.push_back("key " + std::to_string(virtualKey) + (press ? " down" : " up"));
  }
  void mouseButton(MouseButton button, bool press) override {
    calls.push_back(std::string(button == MouseButton::Left ? "left" : button == MouseButton::Right ? "right" : "middle") +
                    (press ? " down" : " up"));
  }
  std::vector<std::string> calls;
};

TEST(HeldInput, PassesEverythingOnAndReleasesWhatIsStillHeldLastPressedFirst) {
  RecordingInjection target;
  HeldInput held(target);
  EXPECT_EQ(held.queryDisplayMode(), (DisplayMode{32, 800, 600, 60}));
  held.setCursorPos({3, 4});
  held.keyAction(0x11, true);  // Ctrl
  held.keyAction('A', true);
  held.keyAction('A', true);  // a repeated press is still one key held
  held.mouseButton(MouseButton::Right, true);
  held.keyAction('B', true);
  held.keyAction('B', false);
  held.mouseButton(MouseButton::Middle, false);  // never pressed: passed on, nothing to remember
  target.calls.clear();

  held.releaseAll();
  EXPECT_EQ(target.calls, (std::vector<std::string>{"right up", "key 65 up", "key 17 up"}));
  target.calls.clear();
  held.releaseAll();
  EXPECT_TRUE(target.calls.empty());
}

TEST(HeldInput, AReleaseOfTheSameKeyOrButtonForgetsIt) {
  RecordingInjection target;
  HeldInput held(target);
  held.mouseButton(MouseButton::Left, true);
  held.keyAction('C', true);
  held.mouseButton(MouseButton::Left, false);
  held.keyAction('C', false);
  target.calls.clear();
  held.releaseAll();
  EXPECT_TRUE(target.calls.empty());
}

}  // namespace
}  // namespace zorvi
