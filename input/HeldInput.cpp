#include "input/HeldInput.h"

#include <algorithm>

namespace zorvi {

void HeldInput::keyAction(std::uint32_t virtualKey, bool press) {
  target_.keyAction(virtualKey, press);
  remember(virtualKey, press);
}

void HeldInput::mouseButton(MouseButton button, bool press) {
  target_.mouseButton(button, press);
  remember(button, press);
}

void HeldInput::remember(const Held& held, bool press) {
  const auto found = std::find(held_.begin(), held_.end(), held);
  if (press && found == held_.end()) {
    held_.push_back(held);
  } else if (!press && found != held_.end()) {
    held_.erase(found);
  }
}

void HeldInput::releaseAll() {
  while (!held_.empty()) {
    const Held last = held_.back();
    held_.pop_back();
    if (const auto* key = std::get_if<std::uint32_t>(&last)) {
      target_.keyAction(*key, false);
    } else {
      target_.mouseButton(std::get<MouseButton>(last), false);
    }
  }
}

}  // namespace zorvi
