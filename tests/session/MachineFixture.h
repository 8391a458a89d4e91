#pragma once
// Test machines for the sessions: real endpoints over loopback, with the window and the local
// machine (replay, profile, addresses) replaced by recording doubles. Several machines share one
// GUI queue, which the test pumps as the message loop would.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/PumpedGuiQueue.h"
#include "protocol/Payloads.h"
#include "session/ClientList.h"
#include "session/LanMachine.h"
#include "session/NetworkService.h"
#include "tests/session/HeldPort.h"

namespace zorvi::test {

class RecordingView : public SessionView {
 public:
  void setConnectionStatus(std::string_view text) override { status = text; }
  std::string connectionStatus() const override { return status; }
  void setMessageText(std::string_view text) override { message = text; }
  std::string messageText() const override { return message; }
  void showMessageBox(std::string_view text) override { boxes.emplace_back(text); }
  void scanStarted() override { ++scans; }

  std::string status = "暂无连接";
  std::string message;
  std::vector<std::string> boxes;
  int scans = 0;
};

// The address a scanning controller has (and announces), and the one every other test machine has
// (a machine does not answer a scan naming its own address; all of them are reached on loopback).
inline const std::string CONTROLLER_ADDRESS = "127.0.0.1";
inline const std::string CONTROLLED_ADDRESS = "127.0.0.2";

class RecordingMachine : public LocalMachine {
 public:
  explicit RecordingMachine(MachineProfile profileToReport,
                            std::vector<std::string> ownAddresses = {CONTROLLED_ADDRESS})
      : profile(std::move(profileToReport)), addresses(std::move(ownAddresses)) {}

  void replayKeyMouse(std::string_view payload) override {
    const auto event = readInputPayload(payload);
    log.push_back("replay " + (event ? event->keyState : std::string("?")));
  }
  void releaseHeldInput() override { log.emplace_back("release held"); }
  std::string buildMachineProfile() override {
    log.emplace_back("profile");
    if (whileBuilding) {
      whileBuilding();  // the real build keeps dispatching the GUI thread's events meanwhile
    }
    return joinProfile(profile);
  }
  std::vector<std::string> localIPv4Addresses() override { return addresses; }

  MachineProfile profile;
  std::vector<std::string> addresses;
  std::function<void()> whileBuilding;
  std::vector<std::string> log;
};

struct TestMachine {
  TestMachine(NetworkService& network, GuiThread& gui, MachineProfile profile, LanPorts ports,
              std::vector<std::string> addresses = {CONTROLLED_ADDRESS})
      : local(std::move(profile), std::move(addresses)),
        lan(network, gui, view, local, clients, ports),
        openFailures(lan.open()) {}
  RecordingView view;
  RecordingMachine local;
  ClientList clients;
  LanMachine lan;
  std::vector<EndpointFailure> openFailures;
};

inline MachineProfile sampleProfile(std::string user) {
  return MachineProfile{std::move(user), "SN123", "i7-9750H", "8G + 8G", "Windows 10  (Build:19045)",
                        "NVIDIA GeForce RTX 2060", "Default System BIOS", "537.58", "90.06.3F.00.5A"};
}

// One controller, listening on a port of the system's choice, and the port its sweeps go to.
class LanRoom {
 public:
  LanRoom()
      : controller(std::make_unique<TestMachine>(network_, gui, sampleProfile("controller"),
                                                 LanPorts{0, 0, sweepHold_.port(), 0},
                                                 std::vector<std::string>{CONTROLLER_ADDRESS})) {}

  // A controlled machine that answers scans by connecting to the controller.
  std::unique_ptr<TestMachine> controlledMachine(std::string user) {
    return std::make_unique<TestMachine>(network_, gui, sampleProfile(std::move(user)),
                                         LanPorts{0, 0, 0, controller->lan.server().port()});
  }

  bool pumpUntil(const std::function<bool()>& done) { return gui.runUntil(done, std::chrono::seconds(10)); }
  // Lets every event already on its way arrive.
  void settle() { gui.runUntil([] { return false; }, std::chrono::milliseconds(200)); }

  // Kept from other endpoints until a test opens its own receiver there.
  std::uint16_t releaseSweepPort() { return sweepHold_.release(); }
  NetworkService& network() { return network_; }

  PumpedGuiQueue gui;

 private:
  HeldPort sweepHold_{HeldPort::Protocol::Udp};
  NetworkService network_;

 public:
  std::unique_ptr<TestMachine> controller;
};

}  // namespace zorvi::test
