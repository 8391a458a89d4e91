#pragma once
// The screenshot folder's facts on Linux: the desktop directory as the desktop names it
// (xdg-user-dir DESKTOP, which reads ~/.config/user-dirs.dirs: "桌面" on a Chinese desktop), the
// login name from the reader the caller hands in (the agent: readLoginName), and "/" paths.

#include <chrono>
#include <functional>
#include <string>
#include <utility>

#include "console/Screenshots.h"

namespace zorvi {

// How long xdg-user-dir may run (on the GUI thread, at every screenshot) before it is ended and
// the fallbacks taken; it is a short shell script that normally takes milliseconds.
inline constexpr std::chrono::milliseconds XDG_USER_DIR_BOUND{2000};

// The first of these that is an absolute path to an existing directory and can be written in GBK:
// what "xdg-user-dir DESKTOP" prints, $HOME/Desktop, $HOME. GBK; empty when none is. The folder is
// made one level below it and only that level, so a desktop folder that does not exist (a server
// without a desktop, a deleted "桌面") would mean no screenshots at all: the home folder serves.
std::string xdgDesktopDirectory();

class XdgUserFolders final : public UserFolders {
 public:
  using LoginNameReader = std::function<std::string()>;
  explicit XdgUserFolders(LoginNameReader readLoginName) : readLoginName_(std::move(readLoginName)) {}

  std::string desktopDirectory() const override { return xdgDesktopDirectory(); }
  std::string loginName() const override { return readLoginName_(); }
  char pathSeparator() const override { return '/'; }

 private:
  LoginNameReader readLoginName_;
};

}  // namespace zorvi
