#include "input/linux/UinputEvents.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace zorvi {
namespace {

// An event as the kernel reads it: type, code, value.
struct Written {
  std::uint16_t type;
  std::uint16_t code;
  std::int32_t value;
  bool operator==(const Written&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Written& event) {
    return out << "{" << event.type << ", " << event.code << ", " << event.value << "}";
  }
};

std::vector<Written> written(const std::vector<input_event>& events) {
  std::vector<Written> result;
  for (const input_event& event : events) {
    EXPECT_EQ(event.input_event_sec, 0);  // the kernel stamps the time
    EXPECT_EQ(event.input_event_usec, 0);
    result.push_back({event.type, event.code, event.value});
  }
  return result;
}

constexpr Written SYN{EV_SYN, SYN_REPORT, 0};
constexpr int INT_LOWEST = std::numeric_limits<int>::min();
constexpr int INT_HIGHEST = std::numeric_limits<int>::max();

struct MoveCase {
  ScreenPoint position;
  std::vector<Written> expected;
  friend std::ostream& operator<<(std::ostream& out, const MoveCase& move) {
    return out << "move to " << move.position.x << "," << move.position.y;
  }
};

class PointerMove : public ::testing::TestWithParam<MoveCase> {};

TEST_P(PointerMove, StepsEachAxisAsideThenToTheClampedValueInOneFrame) {
  EXPECT_EQ(written(UinputEncoder().pointerMove(GetParam().position)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerMove,
    ::testing::Values(
        MoveCase{{16384, 8192},
                 {{EV_ABS, ABS_X, 16383}, {EV_ABS, ABS_X, 16384}, {EV_ABS, ABS_Y, 8191}, {EV_ABS, ABS_Y, 8192}, SYN}},
        MoveCase{{0, 1}, {{EV_ABS, ABS_X, 1}, {EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 0}, {EV_ABS, ABS_Y, 1}, SYN}},
        MoveCase{{32767, 32767},
                 {{EV_ABS, ABS_X, 32766}, {EV_ABS, ABS_X, 32767}, {EV_ABS, ABS_Y, 32766}, {EV_ABS, ABS_Y, 32767}, SYN}},
        MoveCase{{INT_HIGHEST, INT_LOWEST},
                 {{EV_ABS, ABS_X, 32766}, {EV_ABS, ABS_X, 32767}, {EV_ABS, ABS_Y, 1}, {EV_ABS, ABS_Y, 0}, SYN}},
        MoveCase{{-480, 40000},
                 {{EV_ABS, ABS_X, 1}, {EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 32766}, {EV_ABS, ABS_Y, 32767}, SYN}}));

TEST(UinputKeys, APressAndAReleaseAreOneFrameEach) {
  UinputEncoder encoder;
  EXPECT_EQ(written(encoder.key('A', true)), (std::vector<Written>{{EV_KEY, KEY_A, 1}, SYN}));
  EXPECT_EQ(written(encoder.key('A', false)), (std::vector<Written>{{EV_KEY, KEY_A, 0}, SYN}));
  EXPECT_EQ(written(encoder.key(13, true)), (std::vector<Written>{{EV_KEY, KEY_ENTER, 1}, SYN}));
}

TEST(UinputKeys, APressOfAHeldKeyIsItsAutorepeatUntilReleased) {
  UinputEncoder encoder;
  encoder.key('A', true);
  EXPECT_EQ(written(encoder.key('A', true)), (std::vector<Written>{{EV_KEY, KEY_A, 2}, SYN}));
  EXPECT_EQ(written(encoder.key('B', true)), (std::vector<Written>{{EV_KEY, KEY_B, 1}, SYN})) << "other keys apart";
  encoder.key('A', false);
  EXPECT_EQ(written(encoder.key('A', true)), (std::vector<Written>{{EV_KEY, KEY_A, 1}, SYN}));
}

TEST(UinputKeys, TheGenericAndTheLeftShiftAreOneHeldKey) {
  UinputEncoder encoder;
  encoder.key(160, true);
  EXPECT_EQ(written(encoder.key(16, true)), (std::vector<Written>{{EV_KEY, KEY_LEFTSHIFT, 2}, SYN}));
  EXPECT_EQ(written(encoder.key(16, false)), (std::vector<Written>{{EV_KEY, KEY_LEFTSHIFT, 0}, SYN}));
}

TEST(UinputKeys, ACodeWithoutAKeyWritesNothing) {
  UinputEncoder encoder;
  EXPECT_TRUE(encoder.key(0, true).empty());
  EXPECT_TRUE(encoder.key(0x10041, true).empty());
  EXPECT_TRUE(encoder.key(7, false).empty());
}

struct ButtonCase {
  MouseButton button;
  bool press;
  std::vector<Written> expected;
  friend std::ostream& operator<<(std::ostream& out, const ButtonCase& action) {
    return out << "button " << static_cast<int>(action.button) << (action.press ? " down" : " up");
  }
};

class UinputButton : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(UinputButton, IsOneFrameOfItsButtonCode) {
  UinputEncoder encoder;
  EXPECT_EQ(written(encoder.button(GetParam().button, GetParam().press)), GetParam().expected);
  // Buttons repeat nothing: a second press is a press, which the kernel drops while the button is down.
  EXPECT_EQ(written(encoder.button(GetParam().button, GetParam().press)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, UinputButton,
                         ::testing::Values(ButtonCase{MouseButton::Left, true, {{EV_KEY, BTN_LEFT, 1}, SYN}},
                                           ButtonCase{MouseButton::Left, false, {{EV_KEY, BTN_LEFT, 0}, SYN}},
                                           ButtonCase{MouseButton::Right, true, {{EV_KEY, BTN_RIGHT, 1}, SYN}},
                                           ButtonCase{MouseButton::Right, false, {{EV_KEY, BTN_RIGHT, 0}, SYN}},
                                           ButtonCase{MouseButton::Middle, true, {{EV_KEY, BTN_MIDDLE, 1}, SYN}},
                                           ButtonCase{MouseButton::Middle, false, {{EV_KEY, BTN_MIDDLE, 0}, SYN}}));

}  // namespace
}  // namespace zorvi
