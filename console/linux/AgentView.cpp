#include "console/linux/AgentView.h"

#include "platform/Log.h"

namespace zorvi {

void AgentView::setConnectionStatus(std::string_view text) {
  connection_ = text;
  logEvent("window", "connection: " + connection_);
  showConnection(connection_);
}

void AgentView::setMessageText(std::string_view text) {
  const std::string message(text);
  logEvent("window", "operator text: " + message);
  showMessageText(message);
}

}  // namespace zorvi
