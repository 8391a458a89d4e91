#include "input/MachineLane.h"

#include <algorithm>
#include <utility>

namespace zorvi {

void PressedKeys::apply(std::string_view keyState) {
  ReplayAction action = KeyNameTable::actionOf(keyState);
  if (action.kind == ReplayAction::Kind::Nothing) {
    return;
  }
  const bool press = action.press;
  action.press = true;
  const auto found = std::find(held_.begin(), held_.end(), action);
  if (press && found == held_.end()) {
    held_.push_back(action);
  } else if (!press && found != held_.end()) {
    held_.erase(found);
  }
}

std::vector<std::string> PressedKeys::releaseTexts() const {
  std::vector<std::string> texts;
  for (auto held = held_.rbegin(); held != held_.rend(); ++held) {
    texts.push_back(KeyNameTable::releaseText(*held));
  }
  return texts;
}

void MachineLane::deliveredDirectly(const InputEvent& event) {
  delivered_.apply(event.keyState);
  lastHorizontal_ = event.horizontal;
  lastVertical_ = event.vertical;
}

void MachineLane::wait(InputEvent event, InputEventKind kind, BroadcastClock::time_point now) {
  lastHorizontal_ = event.horizontal;
  lastVertical_ = event.vertical;
  if (kind == InputEventKind::PointerMove && !waiting_.empty() && waiting_.back().kind == InputEventKind::PointerMove) {
    waiting_.back().event = std::move(event);
    return;
  }
  waiting_.push_back(Waiting{std::move(event), kind, now});
}

void MachineLane::deliveredNext() {
  delivered_.apply(waiting_.front().event.keyState);
  waiting_.pop_front();
}

void MachineLane::releaseEverything(BroadcastClock::time_point now) {
  PressedKeys pressed = delivered_;
  for (const Waiting& waiting : waiting_) {
    pressed.apply(waiting.event.keyState);
  }
  waitForReleases(pressed, now);
}

void MachineLane::takeOut(BroadcastClock::time_point now) {
  waiting_.clear();
  takenOut_ = true;
  waitForReleases(delivered_, now);
}

void MachineLane::waitForReleases(const PressedKeys& pressed, BroadcastClock::time_point now) {
  for (std::string& text : pressed.releaseTexts()) {
    waiting_.push_back(Waiting{InputEvent{lastHorizontal_, lastVertical_, std::move(text)}, InputEventKind::KeyOrButton, now});
  }
}

}  // namespace zorvi
