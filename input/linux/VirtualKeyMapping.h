#pragma once
// Windows virtual-key codes in the two vocabularies a Linux session understands: the X keysym
// (what a key means, found on whatever key the current X layout puts it) and the evdev key code
// (where a key sits on a US keyboard, which the session's own layout then interprets). Every key of
// the key name table has both, and so do the standard keys the table names no caption for (Tab,
// the numpad digits and operators, the right Windows key): keyAction takes any virtual-key code.
// Read-only data, safe from any thread.

#include <cstdint>
#include <optional>
#include <span>

namespace zorvi::VirtualKeyMapping {

// The keysym (X11/keysymdef.h, XF86keysym.h) for a virtual-key code; nothing for a code without one.
std::optional<std::uint32_t> keysymOf(std::uint32_t virtualKey);

// The keysym the standard Linux layouts (xkeyboard-config) put on the key instead, for the keys whose
// own keysym they leave out: F13 to F16 read XF86Tools and XF86Launch5 to XF86Launch7 there.
// Nothing for every other code.
std::optional<std::uint32_t> layoutKeysymOf(std::uint32_t virtualKey);

// The evdev key code (KEY_* of linux/input-event-codes.h) for a virtual-key code; nothing for a code
// without one.
std::optional<std::uint16_t> evdevKeyOf(std::uint32_t virtualKey);

// Every evdev key code the mapping uses, ascending, each once: the keys a virtual device declares.
std::span<const std::uint16_t> evdevKeys();

}  // namespace zorvi::VirtualKeyMapping
