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

namespace zorvi {
namespace {

// The untranslated description: the reason goes into a GBK log whatever the locale.
std::string errorText(int error) {
  const char* description = strerrordesc_np(error);
  return description != nullptr ? description : "error " + std::to_string(error);
}

// Closes the descriptor unless it is handed on.
class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~OwnedDescriptor() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
  int get() const { return descriptor_; }
  int release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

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
  OwnedDescriptor descriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (descriptor.get() < 0) {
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
  return {std::unique_ptr<UinputInjection>(new UinputInjection(descriptor.release(), std::move(systemName))),
          std::move(description)};
}

UinputInjection::UinputInjection(int descriptor, std::string systemName)
    : descriptor_(descriptor), systemName_(std::move(systemName)) {}

UinputInjection::~UinputInjection() {
  ::ioctl(descriptor_, UI_DEV_DESTROY);
  ::close(descriptor_);
}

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
    const ssize_t written = ::write(descriptor_, data, left);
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
