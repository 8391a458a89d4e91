// The uinput device: clean failures anywhere, and the device itself where /dev/uinput is writable.

#include "input/linux/UinputInjection.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "input/linux/VirtualKeyMapping.h"
#include "tests/input/linux/XProbe.h"

namespace zorvi {
namespace {

using testing::eventually;

// How many of this process's descriptors refer to `path`.
int descriptorsOn(const std::string& path) {
  int count = 0;
  DIR* folder = ::opendir("/proc/self/fd");
  if (folder == nullptr) {
    return -1;
  }
  while (const dirent* entry = ::readdir(folder)) {
    char target[4096] = {};
    const std::string link = std::string("/proc/self/fd/") + entry->d_name;
    if (::readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) {
      ++count;
    }
  }
  ::closedir(folder);
  return count;
}

struct FailureCase {
  const char* path;
  const char* reason;
  friend std::ostream& operator<<(std::ostream& out, const FailureCase& failure) { return out << failure.path; }
};

class UinputOpeningFails : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UinputOpeningFails, WithTheReasonAndNothingLeftOpen) {
  const int before = descriptorsOn(GetParam().path);
  const auto opened = UinputInjection::open(GetParam().path);
  EXPECT_EQ(opened.injection, nullptr);
  EXPECT_NE(opened.description.find(GetParam().path), std::string::npos) << opened.description;
  EXPECT_NE(opened.description.find(GetParam().reason), std::string::npos) << opened.description;
  EXPECT_EQ(descriptorsOn(GetParam().path), before);
}

// A missing node, a folder, and a writable node that is no uinput device.
INSTANTIATE_TEST_SUITE_P(
    Paths, UinputOpeningFails,
    ::testing::Values(FailureCase{"/nonexistent/uinput", "cannot open /nonexistent/uinput for writing: No such file"},
                      FailureCase{"/", "Is a directory"},
                      FailureCase{"/dev/null", "no input device could be made through /dev/null (UI_SET_EVBIT"}));

// The device, where this machine lets the test make one.
class UinputDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access(UinputInjection::DEFAULT_PATH, W_OK) != 0) {
      GTEST_SKIP() << "/dev/uinput is missing or not writable here: " << std::strerror(errno);
    }
    opened = UinputInjection::open(UinputInjection::DEFAULT_PATH);
    ASSERT_NE(opened.injection, nullptr) << opened.description;
    ASSERT_FALSE(opened.injection->systemName().empty());
    sysfs = "/sys/devices/virtual/input/" + opened.injection->systemName();
  }
  void TearDown() override {
    if (events >= 0) {
      ::close(events);
    }
  }

  // The device's event node, opened for reading its state; skips where no node appears (no udev).
  bool openEventNode() {
    std::string node;
    eventually([&] {
      DIR* folder = ::opendir(sysfs.c_str());
      if (folder == nullptr) {
        return false;
      }
      while (const dirent* entry = ::readdir(folder)) {
        if (std::string(entry->d_name).rfind("event", 0) == 0) {
          node = std::string("/dev/input/") + entry->d_name;
        }
      }
      ::closedir(folder);
      return !node.empty() && (events = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0;
    });
    return events >= 0;
  }

  bool keyDown(unsigned code) {
    unsigned char bits[KEY_MAX / 8 + 1] = {};
    ::ioctl(events, EVIOCGKEY(sizeof bits), bits);
    return (bits[code / 8] >> (code % 8)) & 1u;
  }

  std::optional<input_absinfo> axis(unsigned code) {
    input_absinfo info{};
    if (::ioctl(events, EVIOCGABS(code), &info) < 0) {
      return std::nullopt;
    }
    return info;
  }

  OpenedInjection<UinputInjection> opened;
  std::string sysfs;
  int events = -1;
};

std::string firstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// A sysfs capability mask ("1f 0 ... 3"): the last word holds the lowest bits.
bool capabilityHas(const std::string& mask, unsigned bit) {
  std::vector<unsigned long> words;
  std::size_t start = 0;
  while (start < mask.size()) {
    const std::size_t end = mask.find(' ', start);
    words.insert(words.begin(), std::stoul(mask.substr(start, end - start), nullptr, 16));
    start = end == std::string::npos ? mask.size() : end + 1;
  }
  constexpr unsigned WORD_BITS = sizeof(unsigned long) * 8;
  return bit / WORD_BITS < words.size() && (words[bit / WORD_BITS] >> (bit % WORD_BITS)) & 1ul;
}

TEST_F(UinputDevice, IsAnAbsolutePointerWithThreeButtonsAndEveryMappedKey) {
  EXPECT_EQ(firstLine(sysfs + "/name"), UinputInjection::DEVICE_NAME);
  const std::string abs = firstLine(sysfs + "/capabilities/abs");
  EXPECT_TRUE(capabilityHas(abs, ABS_X) && capabilityHas(abs, ABS_Y)) << abs;
  const std::string keys = firstLine(sysfs + "/capabilities/key");
  for (const unsigned button : {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE}) {
    EXPECT_TRUE(capabilityHas(keys, button)) << button;
  }
  for (const std::uint16_t key : VirtualKeyMapping::evdevKeys()) {
    EXPECT_TRUE(capabilityHas(keys, key)) << key;
  }
  EXPECT_EQ(opened.injection->queryDisplayMode(), (DisplayMode{0, 32767, 32767, 0}));
}

TEST_F(UinputDevice, MovesKeysAndButtonsReachTheDevicesState) {
  if (!openEventNode()) {
    GTEST_SKIP() << "no /dev/input node for " << sysfs << " (no udev here)";
  }
  ASSERT_TRUE(axis(ABS_X).has_value());
  EXPECT_EQ(axis(ABS_X)->maximum, 32767);
  EXPECT_EQ(axis(ABS_Y)->maximum, 32767);

  opened.injection->setCursorPos({1000, 2000});
  EXPECT_EQ(axis(ABS_X)->value, 1000);
  EXPECT_EQ(axis(ABS_Y)->value, 2000);
  opened.injection->setCursorPos({1000, 2000});  // unchanged values still land
  EXPECT_EQ(axis(ABS_X)->value, 1000);

  opened.injection->keyAction('A', true);
  EXPECT_TRUE(keyDown(KEY_A));
  opened.injection->keyAction('A', false);
  EXPECT_FALSE(keyDown(KEY_A));
  opened.injection->mouseButton(MouseButton::Right, true);
  EXPECT_TRUE(keyDown(BTN_RIGHT));
  opened.injection->mouseButton(MouseButton::Right, false);
  EXPECT_FALSE(keyDown(BTN_RIGHT));
}

TEST_F(UinputDevice, GoesWithTheInjection) {
  ASSERT_EQ(::access(sysfs.c_str(), F_OK), 0);
  opened.injection.reset();
  EXPECT_TRUE(eventually([&] { return ::access(sysfs.c_str(), F_OK) != 0; })) << sysfs << " is still there";
}

}  // namespace
}  // namespace zorvi
