#include "input/linux/VirtualKeyMapping.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <vector>

namespace zorvi::VirtualKeyMapping {
namespace {

// XF86XK_Fn: the evdev keysym range at 0x10081000 plus KEY_FN. XF86keysym.h cannot give it: the header
// undefines its _EVDEVK helper at its end, leaving such names unusable after it.
constexpr std::uint32_t XF86_FN = 0x10081000 + KEY_FN;

struct Mapping {
  std::uint32_t keysym = 0;        // NoSymbol: no mapping
  std::uint16_t evdevKey = 0;      // KEY_RESERVED: no mapping
  std::uint32_t layoutKeysym = 0;  // NoSymbol: none
};

struct Row {
  std::uint32_t virtualKey;
  std::uint32_t keysym;
  std::uint16_t evdevKey;
};

// Keys outside the letter, digit and function-key runs. The generic Shift, Ctrl and Alt codes
// replay as their left-hand keys; Break (VK_CANCEL) is Ctrl+Pause on a PC keyboard, so its key is
// Pause, and the X layout lists Break on that key's second level. Punctuation follows the US layout
// the OEM codes are named after.
constexpr Row NAMED_ROWS[] = {
    {3, XK_Break, KEY_PAUSE},
    {8, XK_BackSpace, KEY_BACKSPACE},
    {9, XK_Tab, KEY_TAB},
    {13, XK_Return, KEY_ENTER},
    {16, XK_Shift_L, KEY_LEFTSHIFT},
    {17, XK_Control_L, KEY_LEFTCTRL},
    {18, XK_Alt_L, KEY_LEFTALT},
    {19, XK_Pause, KEY_PAUSE},
    {20, XK_Caps_Lock, KEY_CAPSLOCK},
    {27, XK_Escape, KEY_ESC},
    {32, XK_space, KEY_SPACE},
    {33, XK_Prior, KEY_PAGEUP},
    {34, XK_Next, KEY_PAGEDOWN},
    {35, XK_End, KEY_END},
    {36, XK_Home, KEY_HOME},
    {37, XK_Left, KEY_LEFT},
    {38, XK_Up, KEY_UP},
    {39, XK_Right, KEY_RIGHT},
    {40, XK_Down, KEY_DOWN},
    {44, XK_Print, KEY_SYSRQ},  // the kernel names the Print Screen key after SysRq
    {45, XK_Insert, KEY_INSERT},
    {46, XK_Delete, KEY_DELETE},
    {91, XK_Super_L, KEY_LEFTMETA},
    {92, XK_Super_R, KEY_RIGHTMETA},
    {93, XK_Menu, KEY_COMPOSE},  // the menu key is KEY_COMPOSE; KEY_MENU is a different key
    {106, XK_KP_Multiply, KEY_KPASTERISK},
    {107, XK_KP_Add, KEY_KPPLUS},
    {109, XK_KP_Subtract, KEY_KPMINUS},
    {110, XK_KP_Decimal, KEY_KPDOT},
    {111, XK_KP_Divide, KEY_KPSLASH},
    {144, XK_Num_Lock, KEY_NUMLOCK},
    {145, XK_Scroll_Lock, KEY_SCROLLLOCK},
    {160, XK_Shift_L, KEY_LEFTSHIFT},
    {161, XK_Shift_R, KEY_RIGHTSHIFT},
    {162, XK_Control_L, KEY_LEFTCTRL},
    {163, XK_Control_R, KEY_RIGHTCTRL},
    {164, XK_Alt_L, KEY_LEFTALT},
    {165, XK_Alt_R, KEY_RIGHTALT},
    {186, XK_semicolon, KEY_SEMICOLON},
    {187, XK_equal, KEY_EQUAL},
    {188, XK_comma, KEY_COMMA},
    {189, XK_minus, KEY_MINUS},
    {190, XK_period, KEY_DOT},
    {191, XK_slash, KEY_SLASH},
    {192, XK_grave, KEY_GRAVE},
    {219, XK_bracketleft, KEY_LEFTBRACE},
    {220, XK_backslash, KEY_BACKSLASH},
    {221, XK_bracketright, KEY_RIGHTBRACE},
    {222, XK_apostrophe, KEY_APOSTROPHE},
    {255, XF86_FN, KEY_FN},
};

// Evdev codes follow the keyboard's rows, not the alphabet.
constexpr std::uint16_t LETTER_KEYS[26] = {
    KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
    KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
};
constexpr std::uint16_t DIGIT_KEYS[10] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};
constexpr std::uint16_t KEYPAD_DIGIT_KEYS[10] = {KEY_KP0, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4,
                                                 KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9};
constexpr std::uint16_t FUNCTION_KEYS[16] = {KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,  KEY_F8,
                                             KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14, KEY_F15, KEY_F16};

constexpr std::uint32_t F13_TO_F16_IN_LAYOUTS[4] = {XF86XK_Tools, XF86XK_Launch5, XF86XK_Launch6, XF86XK_Launch7};

constexpr std::uint32_t VK_0 = 0x30;
constexpr std::uint32_t VK_A = 0x41;
constexpr std::uint32_t VK_NUMPAD0 = 0x60;
constexpr std::uint32_t VK_F1 = 0x70;

// Every virtual-key code is below 256: one slot each.
using MappingTable = std::array<Mapping, 256>;

constexpr MappingTable buildTable() {
  MappingTable table{};
  for (std::uint32_t i = 0; i < 26; ++i) {
    table[VK_A + i] = {XK_a + i, LETTER_KEYS[i], 0};
  }
  for (std::uint32_t i = 0; i < 10; ++i) {
    table[VK_0 + i] = {XK_0 + i, DIGIT_KEYS[i], 0};
    table[VK_NUMPAD0 + i] = {XK_KP_0 + i, KEYPAD_DIGIT_KEYS[i], 0};
  }
  for (std::uint32_t i = 0; i < 16; ++i) {
    table[VK_F1 + i] = {XK_F1 + i, FUNCTION_KEYS[i], i >= 12 ? F13_TO_F16_IN_LAYOUTS[i - 12] : 0};
  }
  for (const Row& row : NAMED_ROWS) {
    table[row.virtualKey] = {row.keysym, row.evdevKey, 0};
  }
  return table;
}

constexpr MappingTable TABLE = buildTable();

const Mapping* mappingOf(std::uint32_t virtualKey) {
  return virtualKey < TABLE.size() ? &TABLE[virtualKey] : nullptr;
}

std::vector<std::uint16_t> collectEvdevKeys() {
  std::vector<std::uint16_t> keys;
  for (const Mapping& mapping : TABLE) {
    if (mapping.evdevKey != KEY_RESERVED) {
      keys.push_back(mapping.evdevKey);
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

}  // namespace

std::optional<std::uint32_t> keysymOf(std::uint32_t virtualKey) {
  const Mapping* mapping = mappingOf(virtualKey);
  if (mapping == nullptr || mapping->keysym == 0) {
    return std::nullopt;
  }
  return mapping->keysym;
}

std::optional<std::uint32_t> layoutKeysymOf(std::uint32_t virtualKey) {
  const Mapping* mapping = mappingOf(virtualKey);
  if (mapping == nullptr || mapping->layoutKeysym == 0) {
    return std::nullopt;
  }
  return mapping->layoutKeysym;
}

std::optional<std::uint16_t> evdevKeyOf(std::uint32_t virtualKey) {
  const Mapping* mapping = mappingOf(virtualKey);
  if (mapping == nullptr || mapping->evdevKey == KEY_RESERVED) {
    return std::nullopt;
  }
  return mapping->evdevKey;
}

std::span<const std::uint16_t> evdevKeys() {
  static const std::vector<std::uint16_t> keys = collectEvdevKeys();
  return keys;
}

}  // namespace zorvi::VirtualKeyMapping
