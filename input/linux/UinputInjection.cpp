#include "input/linux/UinputInjection.h"

#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "input/linux/VirtualKeyMapping.h"
#include "platform/GbkText.h"
#include "platform/posix/LastError.h"

namespace zorvi {
namespace {

// The step that failed, empty when the device was made.
std::string setUpDevice(int descriptor) {
  const auto failed = [](const char* step) { return std::string(step) + ": " + errorText(errno); };
  for (const int type : {EV_KEY, EV_ABS}) {
    if (::ioctl(descriptor, UI_SET_EVBIT, type) < 0) {
      return failed("UI_SET_EVBIT");
    }
  }
  for (const MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle}) {
    if (::ioctl(descriptor, UI_SET_KEYBIT, static_cast<int>(UinputEvents::buttonCode(button))) < 0) {
      return failed("UI_SET_KEYBIT");
    }
  }
  for (const std::uint16_t key : VirtualKeyMapping::evdevKeys()) {
    if (::ioctl(descriptor, UI_SET_KEYBIT, static_cast<int>(key)) < 0) {
      return failed("UI_SET_KEYBIT");
    }
  }
  // No INPUT_PROP_DIRECT and no BTN_TOUCH: absolute axes with mouse buttons make udev and libinput
  // take the device for an absolute pointer, as they do a virtual machine's tablet.
  for (const int axis : {ABS_X, ABS_Y}) {
    if (::ioctl(descriptor, UI_SET_ABSBIT, axis) < 0) {
      return failed("UI_SET_ABSBIT");
    }
  }

  uinput_setup setup{};
  setup.id.bustype = BUS_VIRTUAL;
  std::strncpy(setup.name, UinputInjection::DEVICE_NAME, sizeof setup.name - 1);
  if (::ioctl(descriptor, UI_DEV_SETUP, &setup) < 0) {
    return failed("UI_DEV_SETUP");
  }
  for (const std::uint16_t axis : {std::uint16_t{ABS_X}, std::uint16_t{ABS_Y}}) {
    uinput_abs_setup range{};
    range.code = axis;
    range.absinfo.minimum = 0;
    range.absinfo.maximum = UinputEvents::ABS_EXTENT;
    if (::ioctl(descriptor, UI_ABS_SETUP, &range) < 0) {
      return failed("UI_ABS_SETUP");
    }
  }
  if (::ioctl(descriptor, UI_DEV_CREATE) < 0) {
    return failed("UI_DEV_CREATE");
  }
  return {};
}

std::string systemNameOf(int descriptor) {
  char name[64] = {};
  if (::ioctl(descriptor, UI_GET_SYSNAME(sizeof name - 1), name) < 0) {
    return {};
  }
  return name;
}

}  // namespace

OpenedInjection<UinputInjection> UinputInjection::open(const std::string& path) {
  const std::string shownPath = gbkFromUtf8(path);
  const std::string call = "open(" + shownPath + ")";
  UniqueFd descriptor = ownedOrLogged<UniqueFd>(call, ::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!descriptor) {
    return {nullptr, "cannot open " + shownPath + " for writing: " + errorText(errno)};
  }
  const std::string failedStep = setUpDevice(descriptor.get());
  if (!failedStep.empty()) {
    return {nullptr, "no input device could be made through " + shownPath + " (" + failedStep + ")"};
  }
  std::string systemName = systemNameOf(descriptor.get());
  std::string description = "input device \"" + std::string(DEVICE_NAME) + "\"";
  if (!systemName.empty()) {
    description += " (" + systemName + ")";
  }
  description += " made through " + shownPath;
  return {std::unique_ptr<UinputInjection>(new UinputInjection(std::move(descriptor), std::move(systemName))),
          std::move(description)};
}

UinputInjection::UinputInjection(UniqueFd descriptor, std::string systemName)
    : descriptor_(std::move(descriptor)), systemName_(std::move(systemName)) {}

// The descriptor closes after the device is gone.
UinputInjection::~UinputInjection() { ::ioctl(descriptor_.get(), UI_DEV_DESTROY); }

DisplayMode UinputInjection::queryDisplayMode() {
  return displayModeFromFields(0, UinputEvents::ABS_EXTENT, UinputEvents::ABS_EXTENT, 0);
}

void UinputInjection::setCursorPos(ScreenPoint position) { write(encoder_.pointerMove(position)); }

void UinputInjection::keyAction(std::uint32_t virtualKey, bool press) { write(encoder_.key(virtualKey, press)); }

void UinputInjection::mouseButton(MouseButton button, bool press) { write(encoder_.button(button, press)); }

void UinputInjection::write(const std::vector<input_event>& events) {
  const char* data = reinterpret_cast<const char*>(events.data());
  std::size_t left = events.size() * sizeof(input_event);
  while (left > 0) {
    const ssize_t written = ::write(descriptor_.get(), data, left);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace zorvi
