#include "app/agent/Agent.h"

#include <glib-unix.h>
#include <sys/stat.h>

#include <cerrno>

#include "input/InputCapture.h"
#include "input/linux/LinuxInputInjection.h"
#include "pictures/linux/LinuxPictureTools.h"
#include "platform/GbkText.h"
#include "platform/GuiThread.h"
#include "platform/Log.h"
#include "platform/posix/LastError.h"
#include "profile/linux/LoginName.h"

namespace zorvi {
namespace {

std::unique_ptr<InputInjection> openInjection() {
  LinuxInputChoice chosen = chooseLinuxInputInjection(linuxInputSessionFromEnvironment());
  logEvent("input", chosen.reason);
  return std::move(chosen.injection);
}

}  // namespace

Agent::Agent(AgentView& view, KeyedRoom* keyedRoom)
    : network_(keyedRoom),
      local_(openInjection(), view),
      pictureSource_(network_, gui_, makeLinuxPictureTools),
      lan_(network_, gui_, view, local_, clients_),
      folders_(readLoginName),
      capture_(X11ScreenCapture::open()),
      hotKey_(X11HotKey::open()) {
  view.setConnectionStatus(TEXT_NO_CONNECTION);
  lan_.watchControllerLink(pictureSource_);
  if (capture_) {
    screenshots_.emplace(folders_, *capture_, view);
    // As the Windows window does at creation: the last level only; a shot into a folder that is
    // missing later saves nothing and says nothing.
    if (::mkdir(utf8FromGbk(screenshots_->testDataFolder()).c_str(), 0777) != 0 && errno != EEXIST) {
      logLastError("mkdir");
    }
  } else {
    logEvent("screenshots", "no X display: no screenshots on this machine");
  }
  watchHotKey();
  endpointFailures_ = lan_.open();
}

std::string endpointFailureReport(const std::vector<EndpointFailure>& failures) {
  return utf8FromGbk(
      endpointFailureText(failures, [](const std::error_code& error) { return gbkFromUtf8(error.message()); }));
}

void Agent::onShotButton() {
  if (screenshots_) {
    screenshots_->onShotButton();
  }
}

void Agent::watchHotKey() {
  if (!hotKey_ || !screenshots_) {
    logEvent("screenshots", "F9 is not watched: no X display");
    return;
  }
  if (!hotKey_->isGrabbed()) {
    logEvent("screenshots", "F9 is held by another program in some lock states");
  }
  // Xlib may already hold events it read while the grab was set up.
  hotKey_->dispatchPending([this] { onHotKey(); });
  hotKeyWatch_ = UniqueGlibSource(g_unix_fd_add(
      hotKey_->connectionFd(), G_IO_IN,
      [](gint, GIOCondition, gpointer self) -> gboolean {
        auto* agent = static_cast<Agent*>(self);
        runGuiTask([agent] { agent->hotKey_->dispatchPending([agent] { agent->onHotKey(); }); });
        return G_SOURCE_CONTINUE;
      },
      this));
}

// As on Windows: each F9 arms the counter and the one picture is taken a second after the last.
void Agent::onHotKey() {
  screenshots_->armHotKeyShot();
  hotKeyShotTimer_ = UniqueGlibSource(g_timeout_add(
      HOT_KEY_SHOT_DELAY_MS,
      [](gpointer self) -> gboolean {
        auto* agent = static_cast<Agent*>(self);
        agent->hotKeyShotTimer_.release();  // ends with this call
        runGuiTask([agent] { agent->screenshots_->hotKeyShot(); });
        return G_SOURCE_REMOVE;
      },
      this));
}

}  // namespace zorvi
