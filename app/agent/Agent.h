#pragma once
// Everything one Linux agent runs, wired in one place, for the life of its main loop: the network
// endpoints and sessions of a controlled machine, input replay, screenshots by button and F9, and
// the pictures of its screen that a controller's room view asks for.
// The view (a window or none) is made first and outlives this. GUI thread only.

#include <glib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/Screenshots.h"
#include "console/linux/AgentLocalMachine.h"
#include "console/linux/AgentView.h"
#include "console/linux/X11HotKey.h"
#include "console/linux/X11ScreenCapture.h"
#include "console/linux/XdgUserFolders.h"
#include "pictures/PictureSource.h"
#include "platform/linux/GlibGuiQueue.h"
#include "platform/linux/GlibOwnership.h"
#include "session/ClientList.h"
#include "session/KeyedRoom.h"
#include "session/LanMachine.h"
#include "session/NetworkService.h"

namespace zorvi {

class Agent {
 public:
  // `keyedRoom` (nothing in an open room) and `view` must outlive the agent. Opens the endpoints.
  Agent(AgentView& view, KeyedRoom* keyedRoom);
  ~Agent() = default;

  Agent(const Agent&) = delete;
  Agent& operator=(const Agent&) = delete;

  // The "本机截图" button: nothing when this machine has no X display to capture.
  void onShotButton();

  // The endpoints that did not open when the agent was made (another agent or program holds the
  // ports): the agent cannot work then, and its owner ends it.
  const std::vector<EndpointFailure>& endpointFailures() const { return endpointFailures_; }

 private:
  void watchHotKey();
  void onHotKey();

  // Declared first, destroyed last: the endpoints post into it until they are closed.
  GlibGuiQueue gui_;
  NetworkService network_;
  ClientList clients_;  // a controlled machine lists no one, but the endpoints' owner keeps one
  AgentLocalMachine local_;
  PictureSource pictureSource_;
  LanMachine lan_;
  XdgUserFolders folders_;
  std::unique_ptr<X11ScreenCapture> capture_;
  std::optional<Screenshots> screenshots_;
  std::unique_ptr<X11HotKey> hotKey_;
  UniqueGlibSource hotKeyWatch_;
  UniqueGlibSource hotKeyShotTimer_;
  std::vector<EndpointFailure> endpointFailures_;
};

// What the agent says on standard error when its endpoints did not open (UTF-8).
std::string endpointFailureReport(const std::vector<EndpointFailure>& failures);

}  // namespace zorvi
