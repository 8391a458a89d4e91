#pragma once
// Replay through another injection that remembers which keys and mouse buttons it has left
// pressed, so that all of them can be let go when no release is coming (the controller gone). A
// key a machine's own system repeats while it is held (X11 does so for synthetic keys too) would
// otherwise repeat without end. Same thread as the injection it wraps.

#include <cstdint>
#include <variant>
#include <vector>

#include "input/InputInjection.h"

namespace zorvi {

class HeldInput final : public InputInjection {
 public:
  // `target` must outlive this object.
  explicit HeldInput(InputInjection& target) : target_(target) {}

  DisplayMode queryDisplayMode() override { return target_.queryDisplayMode(); }
  void setCursorPos(ScreenPoint position) override { target_.setCursorPos(position); }
  void keyAction(std::uint32_t virtualKey, bool press) override;
  void mouseButton(MouseButton button, bool press) override;

  // Releases everything pressed and not released since, the last pressed first (a key before the
  // modifier held under it).
  void releaseAll();

 private:
  using Held = std::variant<std::uint32_t, MouseButton>;

  void remember(const Held& held, bool press);

  InputInjection& target_;
  std::vector<Held> held_;  // in the order pressed
};

}  // namespace zorvi
