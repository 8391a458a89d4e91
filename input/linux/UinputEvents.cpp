#include "input/linux/UinputEvents.h"

#include <algorithm>
#include <optional>

#include "input/linux/VirtualKeyMapping.h"

namespace zorvi {
namespace {

// The kernel stamps the time of written events itself.
input_event event(std::uint16_t type, std::uint16_t code, std::int32_t value) {
  input_event written{};
  written.type = type;
  written.code = code;
  written.value = value;
  return written;
}

input_event frameEnd() { return event(EV_SYN, SYN_REPORT, 0); }

void appendAxis(std::vector<input_event>& events, std::uint16_t axis, int coordinate) {
  const std::int32_t value = std::clamp(coordinate, 0, UinputEvents::ABS_EXTENT);
  const std::int32_t aside = value > 0 ? value - 1 : value + 1;
  events.push_back(event(EV_ABS, axis, aside));
  events.push_back(event(EV_ABS, axis, value));
}

std::vector<input_event> keyFrame(std::uint16_t code, UinputEvents::KeyMotion motion) {
  return {event(EV_KEY, code, static_cast<std::int32_t>(motion)), frameEnd()};
}

}  // namespace

std::uint16_t UinputEvents::buttonCode(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return BTN_LEFT;
    case MouseButton::Right: return BTN_RIGHT;
    case MouseButton::Middle: return BTN_MIDDLE;
  }
  return BTN_LEFT;
}

std::vector<input_event> UinputEncoder::pointerMove(ScreenPoint position) const {
  std::vector<input_event> events;
  events.reserve(5);
  appendAxis(events, ABS_X, position.x);
  appendAxis(events, ABS_Y, position.y);
  events.push_back(frameEnd());
  return events;
}

std::vector<input_event> UinputEncoder::key(std::uint32_t virtualKey, bool press) {
  const std::optional<std::uint16_t> code = VirtualKeyMapping::evdevKeyOf(virtualKey);
  if (!code) {
    return {};
  }
  using UinputEvents::KeyMotion;
  if (!press) {
    keysDown_.erase(*code);
    return keyFrame(*code, KeyMotion::Release);
  }
  return keyFrame(*code, keysDown_.insert(*code).second ? KeyMotion::Press : KeyMotion::Repeat);
}

std::vector<input_event> UinputEncoder::button(MouseButton button, bool press) const {
  return keyFrame(UinputEvents::buttonCode(button),
                  press ? UinputEvents::KeyMotion::Press : UinputEvents::KeyMotion::Release);
}

}  // namespace zorvi
