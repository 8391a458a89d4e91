#include "input/linux/LinuxInputInjection.h"

#include <cstdlib>
#include <string_view>

#include "input/linux/X11InputInjection.h"

namespace zorvi {
namespace {

bool environmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

template <class Injection>
LinuxInputChoice chosen(OpenedInjection<Injection>& opened, LinuxInputBackend backend, std::string reason) {
  return {std::move(opened.injection), backend, std::move(reason)};
}

}  // namespace

LinuxInputSession linuxInputSessionFromEnvironment() {
  LinuxInputSession session;
  const char* sessionType = std::getenv("XDG_SESSION_TYPE");
  session.wayland = environmentSet("WAYLAND_DISPLAY") ||
                    (sessionType != nullptr && std::string_view(sessionType) == "wayland");
  return session;
}

LinuxInputChoice chooseLinuxInputInjection(const LinuxInputSession& session) {
  if (session.wayland) {
    OpenedInjection<UinputInjection> uinput = UinputInjection::open(session.uinputPath);
    if (uinput.injection) {
      return chosen(uinput, LinuxInputBackend::Uinput, "input replay through uinput (Wayland session): " +
                                                           uinput.description);
    }
    OpenedInjection<X11InputInjection> x11 = X11InputInjection::open(session.displayName);
    if (x11.injection) {
      return chosen(x11, LinuxInputBackend::X11,
                    "input replay through XTEST, reaching only the X programs of this Wayland session: " +
                        x11.description + "; " + uinput.description);
    }
    return {nullptr, std::nullopt, "no input replay: " + uinput.description + "; " + x11.description};
  }
  OpenedInjection<X11InputInjection> x11 = X11InputInjection::open(session.displayName);
  if (x11.injection) {
    return chosen(x11, LinuxInputBackend::X11, "input replay through XTEST: " + x11.description);
  }
  OpenedInjection<UinputInjection> uinput = UinputInjection::open(session.uinputPath);
  if (uinput.injection) {
    return chosen(uinput, LinuxInputBackend::Uinput,
                  "input replay through uinput (" + x11.description + "): " + uinput.description);
  }
  return {nullptr, std::nullopt, "no input replay: " + x11.description + "; " + uinput.description};
}

}  // namespace zorvi
