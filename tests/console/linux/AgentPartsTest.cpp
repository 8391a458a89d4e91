// The Linux agent's own parts without a display: its command line, what a machine without a window
// records and keeps, and the replay path from an Input payload to the input backend and the
// key-state label.

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "app/agent/AgentOptions.h"
#include "console/linux/AgentLocalMachine.h"
#include "console/linux/HeadlessView.h"
#include "diagnostics/DiagnosticLog.h"
#include "input/InputCapture.h"
#include "input/KeyNameTable.h"
#include "platform/Log.h"
#include "protocol/Markers.h"
#include "protocol/Payloads.h"
#include "session/ControlledSession.h"
#include "tests/diagnostics/RecordingLogOutput.h"

namespace zorvi {
namespace {

TEST(AgentOptions, KnownArgumentsAreReadAndTheFirstUnknownOneIsNamed) {
  struct Case {
    std::vector<std::string> arguments;
    bool headless;
    bool help;
    std::string problem;
  };
  const Case cases[] = {
      {{}, false, false, ""},
      {{"--headless"}, true, false, ""},
      {{"--room-key-file=/etc/zorvi/lab.key", "--headless"}, true, false, ""},
      {{"--room-key-file="}, false, false, ""},  // refused later by the key file lookup, not here
      {{"--new-room-key=/etc/zorvi/lab.key"}, false, false, ""},
      {{"--help"}, false, true, ""},
      {{"-h", "--bogus"}, false, true, "unknown argument '--bogus'"},
      {{"--headles", "--x"}, false, false, "unknown argument '--headles'"},
      {{"headless"}, false, false, "unknown argument 'headless'"},
  };
  for (const Case& c : cases) {
    const AgentOptions options = parseAgentOptions(c.arguments);
    EXPECT_EQ(options.headless, c.headless) << c.problem;
    EXPECT_EQ(options.help, c.help) << c.problem;
    EXPECT_EQ(options.problem, c.problem);
  }
}

class LoggedTest : public testing::Test {
 protected:
  LoggedTest() { installDiagnosticLog(&log); }
  ~LoggedTest() override { installDiagnosticLog(nullptr); }
  std::string logged() {
    log.flush();
    return output.current();
  }

  test::RecordingLogOutput output;
  DiagnosticLog log{output};
};

using HeadlessViewTest = LoggedTest;

TEST_F(HeadlessViewTest, WhatAWindowWouldShowIsKeptAndLogged) {
  HeadlessView view;
  view.setConnectionStatus(TEXT_NO_CONNECTION);
  view.setConnectionStatus("已连接服务器：10.77.1.10");
  view.setMessageText("请重启测试机");
  view.showMessageBox(TEXT_PROFILE_SEND_FAILED);
  EXPECT_EQ(view.connectionStatus(), "已连接服务器：10.77.1.10");
  EXPECT_EQ(view.messageText(), "请重启测试机");
  const std::string text = logged();
  for (const std::string expected : {"window: <connection: 暂无连接>", "window: <connection: 已连接服务器：10.77.1.10>",
                                     "window: <operator text: 请重启测试机>", "window: <message box: 配置信息发送失败>"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from\n" << text;
  }
}

TEST_F(HeadlessViewTest, ABoxWhoseStopCameFirstIsNotShown) {
  HeadlessView view;
  std::stop_source closing;
  closing.request_stop();
  view.showMessage("截图成功！保存成功！", {}, MessageIcon::None, closing.get_token());
  view.showMessage("导出完成！", {}, MessageIcon::None);
  const std::string text = logged();
  EXPECT_EQ(text.find("截图成功"), std::string::npos) << text;
  EXPECT_NE(text.find("window: <message box: 导出完成！>"), std::string::npos) << text;
}

class RecordingInjection final : public InputInjection {
 public:
  DisplayMode queryDisplayMode() override { return DisplayMode{24, 1440, 900, 60}; }
  void setCursorPos(ScreenPoint position) override {
    calls.push_back("cursor " + std::to_string(position.x) + "," + std::to_string(position.y));
  }
  void keyAction(std::uint32_t virtualKey, bool press) override {
    calls.push_back("key " + std::to_string(virtualKey) + (press ? " down" : " up"));
  }
  void mouseButton(MouseButton button, bool press) override {
    calls.push_back(std::string(button == MouseButton::Left ? "left" : "other") + (press ? " down" : " up"));
  }
  std::vector<std::string> calls;
};

class LabelView final : public AgentView {
 public:
  using AgentView::showMessage;
  std::string messageText() const override { return {}; }
  void showMessage(std::string_view, std::string_view, MessageIcon, std::stop_token) override {}
  void showKeyState(std::string_view keyState) override { keyStates.emplace_back(keyState); }
  std::vector<std::string> keyStates;

 private:
  void showConnection(const std::string&) override {}
  void showMessageText(const std::string&) override {}
};

// The Input body is its kind marker followed by the payload replay reads.
std::string payloadOf(float horizontal, float vertical, const std::string& keyState) {
  return inputBody(InputEvent{horizontal, vertical, keyState}).substr(MARK_KIND_INPUT.size());
}

TEST(AgentLocalMachine, AReplayedEventMovesThePointerPerformsTheKeyAndShowsItsText) {
  auto injection = std::make_unique<RecordingInjection>();
  RecordingInjection& calls = *injection;
  LabelView view;
  AgentLocalMachine machine(std::move(injection), view);

  const std::string pressA = KeyNameTable::keyStateText('A', true);
  machine.replayKeyMouse(payloadOf(0.5f, 0.25f, ""));
  machine.replayKeyMouse(payloadOf(0.5f, 0.25f, pressA));
  machine.replayKeyMouse(payloadOf(1.0f, 1.0f, std::string(TEXT_MOUSE_LEFT_DOWN)));
  machine.releaseHeldInput();
  machine.replayKeyMouse("not an input payload");

  EXPECT_EQ(calls.calls, (std::vector<std::string>{"cursor 720,225", "cursor 720,225", "key 65 down", "cursor 1440,900",
                                                   "left down", "left up", "key 65 up"}));
  EXPECT_EQ(view.keyStates, (std::vector<std::string>{pressA, std::string(TEXT_MOUSE_LEFT_DOWN)}));
}

TEST(AgentLocalMachine, NoKeyIsLeftHeldWhereNoReleaseWillCome) {
  auto injection = std::make_unique<RecordingInjection>();
  RecordingInjection& calls = *injection;
  LabelView view;
  AgentLocalMachine machine(std::move(injection), view);

  // F10 ends control as it goes down on the controller: its release never comes.
  machine.replayKeyMouse(payloadOf(0.0f, 0.0f, std::string(TEXT_HOT_KEY_RELEASE)));
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"cursor 0,0", "key 121 down", "key 121 up"}));
  calls.calls.clear();

  // The controller goes while Shift, X and the right button are down.
  machine.replayKeyMouse(payloadOf(0.0f, 0.0f, KeyNameTable::keyStateText(0x10, true)));
  machine.replayKeyMouse(payloadOf(0.0f, 0.0f, KeyNameTable::keyStateText('X', true)));
  machine.replayKeyMouse(payloadOf(0.0f, 0.0f, std::string(TEXT_MOUSE_RIGHT_DOWN)));
  calls.calls.clear();
  machine.releaseHeldInput();
  EXPECT_EQ(calls.calls, (std::vector<std::string>{"left up", "other up", "key 88 up", "key 16 up"}));
}

TEST(AgentLocalMachine, WithoutAnInputBackendTheLabelStillShowsWhatArrived) {
  LabelView view;
  AgentLocalMachine machine(nullptr, view);
  const std::string releaseF9 = KeyNameTable::keyStateText(0x78, false);
  machine.replayKeyMouse(payloadOf(0.1f, 0.9f, releaseF9));
  machine.releaseHeldInput();
  EXPECT_EQ(view.keyStates, (std::vector<std::string>{releaseF9}));
}

}  // namespace
}  // namespace zorvi
