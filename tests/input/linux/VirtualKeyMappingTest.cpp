#include "input/linux/VirtualKeyMapping.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <vector>

#include "input/KeyNameTable.h"

namespace zorvi {
namespace {

// XF86XK_Fn, written out: XF86keysym.h undefines the helper its evdev keysyms are made with.
constexpr std::uint32_t XF86_FN = 0x100811D0;

// Every virtual-key code with a row in the key name table.
std::vector<std::uint32_t> tableKeys() {
  std::vector<std::uint32_t> keys;
  for (std::uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (!KeyNameTable::captionOf(code).empty()) {
      keys.push_back(code);
    }
  }
  return keys;
}

TEST(VirtualKeyMapping, EveryRowOfTheKeyTableHasAKeysymAndAnEvdevKey) {
  const std::vector<std::uint32_t> keys = tableKeys();
  ASSERT_EQ(keys.size(), KEY_TABLE_ROWS) << "the walk must see the whole table";
  for (const std::uint32_t code : keys) {
    EXPECT_TRUE(VirtualKeyMapping::keysymOf(code).has_value()) << code << " " << KeyNameTable::captionOf(code);
    EXPECT_TRUE(VirtualKeyMapping::evdevKeyOf(code).has_value()) << code << " " << KeyNameTable::captionOf(code);
  }
}

// Two rows on one key are a copying slip, except where Windows itself has two codes for one key.
TEST(VirtualKeyMapping, TableRowsShareAKeyOnlyWhereWindowsNamesOneKeyTwice) {
  const std::set<std::set<std::uint32_t>> sharedKeysyms = {{16, 160}, {17, 162}, {18, 164}};
  std::set<std::set<std::uint32_t>> sharedEvdevKeys = sharedKeysyms;
  sharedEvdevKeys.insert({3, 19});  // Break is Ctrl+Pause

  std::map<std::uint32_t, std::set<std::uint32_t>> byKeysym;
  std::map<std::uint16_t, std::set<std::uint32_t>> byEvdevKey;
  for (const std::uint32_t code : tableKeys()) {
    byKeysym[VirtualKeyMapping::keysymOf(code).value_or(0)].insert(code);
    byEvdevKey[VirtualKeyMapping::evdevKeyOf(code).value_or(0)].insert(code);
  }
  std::set<std::set<std::uint32_t>> keysymGroups;
  for (const auto& [keysym, codes] : byKeysym) {
    if (codes.size() > 1) {
      keysymGroups.insert(codes);
    }
  }
  std::set<std::set<std::uint32_t>> evdevGroups;
  for (const auto& [key, codes] : byEvdevKey) {
    if (codes.size() > 1) {
      evdevGroups.insert(codes);
    }
  }
  EXPECT_EQ(keysymGroups, sharedKeysyms);
  EXPECT_EQ(evdevGroups, sharedEvdevKeys);
}

struct KeyCase {
  std::uint32_t virtualKey;
  std::uint32_t keysym;
  std::uint16_t evdevKey;
  friend std::ostream& operator<<(std::ostream& out, const KeyCase& key) {
    return out << "VK " << key.virtualKey << " -> keysym 0x" << std::hex << key.keysym << std::dec << ", evdev "
               << key.evdevKey;
  }
};

class MappedKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MappedKey, HasItsKeysymAndItsEvdevKey) {
  EXPECT_EQ(VirtualKeyMapping::keysymOf(GetParam().virtualKey), GetParam().keysym);
  EXPECT_EQ(VirtualKeyMapping::evdevKeyOf(GetParam().virtualKey), GetParam().evdevKey);
}

INSTANTIATE_TEST_SUITE_P(
    SpotChecks, MappedKey,
    ::testing::Values(KeyCase{'A', XK_a, KEY_A}, KeyCase{'M', XK_m, KEY_M}, KeyCase{'Z', XK_z, KEY_Z},
                      KeyCase{'0', XK_0, KEY_0}, KeyCase{'1', XK_1, KEY_1}, KeyCase{'9', XK_9, KEY_9},
                      KeyCase{13, XK_Return, KEY_ENTER}, KeyCase{120, XK_F9, KEY_F9},
                      KeyCase{121, XK_F10, KEY_F10}, KeyCase{122, XK_F11, KEY_F11}, KeyCase{123, XK_F12, KEY_F12},
                      KeyCase{124, XK_F13, KEY_F13}, KeyCase{127, XK_F16, KEY_F16},
                      KeyCase{186, XK_semicolon, KEY_SEMICOLON}, KeyCase{191, XK_slash, KEY_SLASH},
                      KeyCase{220, XK_backslash, KEY_BACKSLASH}, KeyCase{222, XK_apostrophe, KEY_APOSTROPHE},
                      KeyCase{3, XK_Break, KEY_PAUSE}, KeyCase{19, XK_Pause, KEY_PAUSE},
                      KeyCase{44, XK_Print, KEY_SYSRQ}, KeyCase{93, XK_Menu, KEY_COMPOSE},
                      KeyCase{91, XK_Super_L, KEY_LEFTMETA}, KeyCase{163, XK_Control_R, KEY_RIGHTCTRL},
                      KeyCase{165, XK_Alt_R, KEY_RIGHTALT}, KeyCase{106, XK_KP_Multiply, KEY_KPASTERISK},
                      KeyCase{33, XK_Prior, KEY_PAGEUP}, KeyCase{255, XF86_FN, KEY_FN},
                      // Standard keys the caption table has no row for.
                      KeyCase{9, XK_Tab, KEY_TAB}, KeyCase{92, XK_Super_R, KEY_RIGHTMETA},
                      KeyCase{96, XK_KP_0, KEY_KP0}, KeyCase{101, XK_KP_5, KEY_KP5},
                      KeyCase{111, XK_KP_Divide, KEY_KPSLASH}));

// Standard layouts put other keysyms on F13 to F16; no other key needs a second one.
TEST(VirtualKeyMapping, OnlyF13ToF16HaveTheKeysymOfStandardLayoutsBesideTheirOwn) {
  EXPECT_EQ(VirtualKeyMapping::layoutKeysymOf(124), XF86XK_Tools);
  EXPECT_EQ(VirtualKeyMapping::layoutKeysymOf(125), XF86XK_Launch5);
  EXPECT_EQ(VirtualKeyMapping::layoutKeysymOf(126), XF86XK_Launch6);
  EXPECT_EQ(VirtualKeyMapping::layoutKeysymOf(127), XF86XK_Launch7);
  for (std::uint32_t code = 0; code < 124; ++code) {
    EXPECT_EQ(VirtualKeyMapping::layoutKeysymOf(code), std::nullopt) << code;
  }
  for (const std::uint32_t code : {128u, 255u, 256u, 0x1007Cu}) {
    EXPECT_EQ(VirtualKeyMapping::layoutKeysymOf(code), std::nullopt) << code;
  }
}

class UnmappedCode : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(UnmappedCode, HasNeitherKeysymNorEvdevKey) {
  EXPECT_EQ(VirtualKeyMapping::keysymOf(GetParam()), std::nullopt);
  EXPECT_EQ(VirtualKeyMapping::evdevKeyOf(GetParam()), std::nullopt);
}

// 0x141 and 0x10041 end in the byte of 'A': a code must not be cut to its low byte.
INSTANTIATE_TEST_SUITE_P(Codes, UnmappedCode, ::testing::Values(0u, 7u, 58u, 0xE5u, 256u, 0x141u, 0x10041u, 0xFFFFFFFFu));

TEST(VirtualKeyMapping, TheDeviceKeysAreEveryMappedEvdevKeyOnceInOrder) {
  const auto keys = VirtualKeyMapping::evdevKeys();
  EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end())
      << "ascending, each once";
  std::set<std::uint16_t> mapped;
  for (std::uint32_t code = 0; code < 256; ++code) {
    if (const auto key = VirtualKeyMapping::evdevKeyOf(code)) {
      mapped.insert(*key);
    }
  }
  EXPECT_EQ(std::set<std::uint16_t>(keys.begin(), keys.end()), mapped);
}

}  // namespace
}  // namespace zorvi
