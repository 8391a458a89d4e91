#include "tests/input/linux/XProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <string>

namespace zorvi::testing {
namespace {

int refusedCode = 0;

// RandR refusals come back as X errors; the test wants to know, not to end.
int noteError(Display*, XErrorEvent* error) {
  refusedCode = error->error_code;
  return 0;
}

}  // namespace

XProbe::XProbe(const std::string& displayName) : display_(XOpenDisplay(displayName.c_str())) {}

XProbe::~XProbe() {
  if (display_ != nullptr) {
    XCloseDisplay(display_);
  }
}

ScreenPoint XProbe::pointer() {
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned mask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
  return {rootX, rootY};
}

unsigned XProbe::buttonMask() {
  Window root = 0;
  Window child = 0;
  int rootX = 0;
  int rootY = 0;
  int windowX = 0;
  int windowY = 0;
  unsigned mask = 0;
  XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &windowX, &windowY, &mask);
  return mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask);
}

std::vector<unsigned> XProbe::keysDown() {
  char keys[32] = {};
  XQueryKeymap(display_, keys);
  std::vector<unsigned> down;
  for (unsigned keycode = 0; keycode < 256; ++keycode) {
    if ((static_cast<unsigned char>(keys[keycode / 8]) >> (keycode % 8)) & 1u) {
      down.push_back(keycode);
    }
  }
  return down;
}

unsigned XProbe::keycodeOf(std::uint32_t keysym) { return XKeysymToKeycode(display_, keysym); }

unsigned XProbe::keycodeWithoutKeysyms() {
  int lowest = 0;
  int highest = 0;
  XDisplayKeycodes(display_, &lowest, &highest);
  int perKey = 0;
  KeySym* keysyms = XGetKeyboardMapping(display_, static_cast<KeyCode>(lowest), highest - lowest + 1, &perKey);
  unsigned found = 0;
  for (int keycode = highest; keycode >= lowest && found == 0 && keysyms != nullptr; --keycode) {
    const KeySym* row = keysyms + (keycode - lowest) * perKey;
    bool empty = true;
    for (int column = 0; column < perKey; ++column) {
      empty = empty && row[column] == NoSymbol;
    }
    if (empty) {
      found = static_cast<unsigned>(keycode);
    }
  }
  XFree(keysyms);
  return found;
}

void XProbe::setKeysyms(unsigned keycode, const std::vector<std::uint32_t>& keysyms) {
  std::vector<KeySym> row(keysyms.begin(), keysyms.end());
  XChangeKeyboardMapping(display_, static_cast<int>(keycode), static_cast<int>(row.size()), row.data(), 1);
  XSync(display_, False);
}

bool XProbe::switchMode(unsigned width, unsigned height, unsigned long dotClock, unsigned horizontalTotal,
                        unsigned verticalTotal) {
  const Window root = DefaultRootWindow(display_);
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root);
  if (resources == nullptr || resources->ncrtc == 0 || resources->noutput == 0) {
    XRRFreeScreenResources(resources);
    return false;
  }
  refusedCode = 0;
  XErrorHandler previous = XSetErrorHandler(&noteError);
  std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test";
  XRRModeInfo mode{};
  mode.name = name.data();
  mode.nameLength = static_cast<unsigned>(name.size());
  mode.width = width;
  mode.height = height;
  mode.dotClock = dotClock;
  mode.hTotal = horizontalTotal;
  mode.vTotal = verticalTotal;
  mode.hSyncStart = width + 8;
  mode.hSyncEnd = width + 16;
  mode.vSyncStart = height + 1;
  mode.vSyncEnd = height + 2;
  const RRMode id = XRRCreateMode(display_, root, &mode);
  XRRAddOutputMode(display_, resources->outputs[0], id);
  // The CRTC goes dark first: a screen smaller than a lit CRTC is refused.
  XRRSetCrtcConfig(display_, resources, resources->crtcs[0], CurrentTime, 0, 0, None, RR_Rotate_0, nullptr, 0);
  const int screen = DefaultScreen(display_);
  XRRSetScreenSize(display_, root, static_cast<int>(width), static_cast<int>(height),
                   DisplayWidthMM(display_, screen) * static_cast<int>(width) / DisplayWidth(display_, screen),
                   DisplayHeightMM(display_, screen) * static_cast<int>(height) / DisplayHeight(display_, screen));
  const Status lit = XRRSetCrtcConfig(display_, resources, resources->crtcs[0], CurrentTime, 0, 0, id, RR_Rotate_0,
                                      resources->outputs, 1);
  XSync(display_, False);
  XSetErrorHandler(previous);
  XRRFreeScreenResources(resources);
  return refusedCode == 0 && lit == RRSetConfigSuccess;
}

}  // namespace zorvi::testing
