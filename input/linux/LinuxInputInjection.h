#pragma once
// The agent's choice of how to replay input. An X session replays through XTEST on its display.
// A Wayland session replays through a uinput device: its compositor takes no synthetic input
// from X clients, and Xwayland's XTEST reaches only the X programs inside it, so that is the
// fallback there. With no display at all (a text console, a service), uinput is the only way.

#include <memory>
#include <optional>
#include <string>

#include "input/InputInjection.h"
#include "input/linux/UinputInjection.h"

namespace zorvi {

enum class LinuxInputBackend { X11, Uinput };

// Where the session's input goes.
struct LinuxInputSession {
  std::string displayName;                               // empty: $DISPLAY
  std::string uinputPath = UinputInjection::DEFAULT_PATH;  // UTF-8
  bool wayland = false;                                  // the session is a Wayland one
};

// The session of this process's environment: DISPLAY for X, and a Wayland session when
// WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland".
LinuxInputSession linuxInputSessionFromEnvironment();

struct LinuxInputChoice {
  std::unique_ptr<InputInjection> injection;  // null: input cannot be replayed
  std::optional<LinuxInputBackend> backend;   // set exactly when there is an injection
  std::string reason;                         // GBK, for the log: what was chosen and why, or why nothing
};

// Opens the preferred way for the session and, when it cannot be opened, the other one.
LinuxInputChoice chooseLinuxInputInjection(const LinuxInputSession& session);

}  // namespace zorvi
