#pragma once
// The agent without a window (--headless): what a window would show goes to the log (AgentView)
// and, for the operator's text and the boxes, to a desktop notification when a session bus exists.

#include <stop_token>
#include <string>
#include <string_view>

#include "console/linux/AgentView.h"
#include "console/linux/DesktopNotification.h"

namespace zorvi {

class HeadlessView final : public AgentView {
 public:
  using AgentView::showMessage;
  std::string messageText() const override { return message_; }
  void showMessage(std::string_view text, std::string_view title, MessageIcon icon, std::stop_token stop) override;
  void showKeyState(std::string_view) override {}

 private:
  void showConnection(const std::string&) override {}
  void showMessageText(const std::string& text) override;

  DesktopNotification notification_;
  std::string message_;
};

}  // namespace zorvi
