#pragma once
// Message boxes through MessageBoxW: GBK texts converted with code page 936, no owner window,
// task-modal (every top-level window of the thread is disabled while it shows), OK button only.
// Every box of the Windows program is shown here.

#include <stop_token>
#include <string_view>
#include <utility>

#include "platform/MessagePrompt.h"

namespace zorvi {

// The MessageBoxW style for a box with that icon.
unsigned messageBoxStyle(MessageIcon icon);

// Shows the box and returns when it is dismissed; an empty title shows DEFAULT_MESSAGE_TITLE.
// A requested `stop` closes it with a quit message posted to the calling thread, which stays
// queued there: a stop is for a worker thread whose message loop ends with it. Any thread.
void showMessageBox(std::string_view text, std::string_view title, MessageIcon icon, std::stop_token stop = {});

class TaskModalPrompt final : public MessagePrompt {
 public:
  using MessagePrompt::showMessage;
  void showMessage(std::string_view text, std::string_view title, MessageIcon icon, std::stop_token stop) override {
    showMessageBox(text, title, icon, std::move(stop));
  }
};

}  // namespace zorvi
