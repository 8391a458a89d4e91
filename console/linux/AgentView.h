#pragma once
// What a controlled machine shows on Linux, whether in a window or without one: the connection
// label, the operator's text, the key state replayed last, and the boxes the program shows (the
// profile's graphics warning, a saved screenshot, a failed profile answer). Every change of the
// connection and of the operator's text is also recorded in the log, so an administrator (and the
// room's checks) can see what a machine without a screen was told. GUI thread only.

#include <string>
#include <string_view>

#include "platform/MessagePrompt.h"
#include "session/SessionPorts.h"

namespace zorvi {

class AgentView : public SessionView, public MessagePrompt {
 public:
  // SessionView
  void setConnectionStatus(std::string_view text) final;
  std::string connectionStatus() const final { return connection_; }
  void setMessageText(std::string_view text) final;
  void showMessageBox(std::string_view text) final { showMessage(text, {}, MessageIcon::Information); }
  // A controlled machine never scans (it has no scan button), and a scan changes nothing here.
  void scanStarted() final {}

  // The key-state text of the last replayed event ("键盘 A键   按下"); not logged, there is one per
  // event.
  virtual void showKeyState(std::string_view keyState) = 0;

 protected:
  virtual void showConnection(const std::string& text) = 0;
  virtual void showMessageText(const std::string& text) = 0;

 private:
  std::string connection_;
};

}  // namespace zorvi
