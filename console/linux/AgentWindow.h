#pragma once
// The agent's small GTK 4 window, what a tester needs on a controlled machine: the connection
// label, the operator's text (large, selectable, editable as the Windows edit box is), the key
// state replayed last and the screenshot button. Chinese text is drawn with a CJK font. GUI
// thread only.

#include <gtk/gtk.h>

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "console/linux/AgentView.h"
#include "platform/linux/GlibOwnership.h"

namespace zorvi {

class AgentWindow final : public AgentView {
 public:
  // Builds and shows the window of `application`; `onShotButton` runs on each press of "本机截图".
  AgentWindow(GtkApplication* application, std::function<void()> onShotButton);
  ~AgentWindow() override;

  AgentWindow(const AgentWindow&) = delete;
  AgentWindow& operator=(const AgentWindow&) = delete;

  using AgentView::showMessage;
  std::string messageText() const override;
  // A modal box with one OK button; returns when it is closed, the main context running meanwhile.
  // A stop may be requested from any thread.
  void showMessage(std::string_view text, std::string_view title, MessageIcon icon, std::stop_token stop) override;
  void showKeyState(std::string_view keyState) override;

  // Closes every box still open, so the boxes' waits return and the main loop can end (the agent
  // told to stop while a box waits for OK).
  void closeBoxes();

 private:
  void showConnection(const std::string& text) override;
  void showMessageText(const std::string& text) override;

  std::function<void()> onShotButton_;
  // A reference of its own: held until this object goes, even when the window is closed first.
  UniqueGObject<GtkWidget> window_;
  // Held by the window.
  GtkWidget* connection_ = nullptr;
  GtkWidget* keyState_ = nullptr;
  GtkTextBuffer* message_ = nullptr;
  std::vector<GtkWidget*> openBoxes_;  // innermost last: a box's wait may show another box
};

}  // namespace zorvi
