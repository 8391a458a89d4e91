// The Linux agent's entry: the diagnostic log, the command line, the room key, then the agent in a
// GTK window or, with --headless, in a plain GLib main loop, until the window is closed or the
// agent is told to stop (SIGTERM, SIGINT, SIGHUP). Exit code 0; 1 when the key file is refused, no
// window can be opened or the network ports cannot be (another agent holds them); 2 for an unknown
// argument. With --new-room-key=PATH it writes a new generated key and ends (0, or 1 when it cannot).

#include <gtk/gtk.h>

#include <glib-unix.h>
#include <sys/utsname.h>

#include <csignal>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ZorviVersion.h"
#include "app/agent/Agent.h"
#include "app/agent/AgentOptions.h"
#include "app/agent/AgentRoomKey.h"
#include "console/linux/AgentWindow.h"
#include "console/linux/HeadlessView.h"
#include "diagnostics/InstalledLog.h"
#include "diagnostics/linux/FileLogOutput.h"
#include "platform/GbkText.h"
#include "platform/GuiThread.h"
#include "platform/Log.h"
#include "roomkey/NewRoomKey.h"
#include "roomkey/openssl/OpenSslCrypto.h"
#include "session/HostAddresses.h"
#include "session/RoomKeyStart.h"

namespace {

constexpr char APPLICATION_ID[] = "org.zorvisync.Agent";

void logAgentStart(const std::string& logPath, bool headless) {
  std::string line = "Zorvi Sync agent " ZORVI_VERSION " started";
  utsname system{};
  if (uname(&system) == 0) {
    line += std::string("; ") + system.sysname + " " + system.release + " " + system.machine;
  }
  std::string addresses;
  for (const std::string& address : zorvi::lookUpLocalIPv4Addresses()) {
    addresses += (addresses.empty() ? "" : ", ") + address;
  }
  line += "; addresses: " + (addresses.empty() ? std::string("none") : addresses);
  line += headless ? "; without a window" : "; with a window";
  line += "; log " + zorvi::gbkFromUtf8(logPath);
  zorvi::logEvent("program", line);
}

// SIGTERM, SIGINT and SIGHUP end the main loop the normal way, so every part closes in order.
void quitOnSignals(GSourceFunc quit, gpointer data) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(signal, quit, data);
  }
}

// An agent whose endpoints did not open cannot be reached: it says so and ends with exit code 1.
bool endedForClosedEndpoints(const zorvi::Agent& agent) {
  if (agent.endpointFailures().empty()) {
    return false;
  }
  zorvi::logEvent("program", "the network ports could not be opened; the agent ends");
  std::cerr << "zorvi-agent: " << zorvi::endpointFailureReport(agent.endpointFailures()) << std::endl;
  return true;
}

int runHeadless(zorvi::KeyedRoom* keyedRoom) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  quitOnSignals(
      [](gpointer mainLoop) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(mainLoop));
        return G_SOURCE_CONTINUE;
      },
      loop);
  int status = 0;
  {
    zorvi::HeadlessView view;
    zorvi::Agent agent(view, keyedRoom);
    if (endedForClosedEndpoints(agent)) {
      status = 1;
    } else {
      g_main_loop_run(loop);
    }
  }
  g_main_loop_unref(loop);
  return status;
}

struct WindowedAgent {
  GtkApplication* application;
  zorvi::KeyedRoom* keyedRoom;
  std::unique_ptr<zorvi::AgentWindow> window;
  std::unique_ptr<zorvi::Agent> agent;
  int status = 0;
};

int runWindowed(zorvi::KeyedRoom* keyedRoom, const char* programName) {
  if (!gtk_init_check()) {
    zorvi::logEvent("program", "no display for the window");
    std::cerr << "zorvi-agent: no display for the window (run with --headless without one)" << std::endl;
    return 1;
  }
  GtkApplication* application = gtk_application_new(APPLICATION_ID, G_APPLICATION_NON_UNIQUE);
  WindowedAgent parts{application, keyedRoom, nullptr, nullptr, 0};
  // GTK's callbacks are C: nothing thrown may leave them (runGuiTask logs it).
  g_signal_connect(application, "activate", G_CALLBACK(+[](GtkApplication* app, WindowedAgent* self) {
                     zorvi::runGuiTask([app, self] {
                       if (self->window) {
                         return;
                       }
                       self->window = std::make_unique<zorvi::AgentWindow>(app, [self] {
                         if (self->agent) {
                           self->agent->onShotButton();
                         }
                       });
                       self->agent = std::make_unique<zorvi::Agent>(*self->window, self->keyedRoom);
                       if (endedForClosedEndpoints(*self->agent)) {
                         self->status = 1;
                         g_application_quit(G_APPLICATION(app));
                       }
                     });
                   }),
                   &parts);
  // The agent goes before its window, while the main context still runs.
  g_signal_connect(application, "shutdown", G_CALLBACK(+[](GApplication*, WindowedAgent* self) {
                     self->agent.reset();
                     self->window.reset();
                   }),
                   &parts);
  quitOnSignals(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<WindowedAgent*>(data);
        // A box waiting for OK runs a loop of its own: it must end for the application's to end.
        if (self->window) {
          self->window->closeBoxes();
        }
        g_application_quit(G_APPLICATION(self->application));
        return G_SOURCE_CONTINUE;
      },
      &parts);
  // The agent's own arguments are not GApplication's: it gets the program's name alone.
  char* applicationArguments[] = {const_cast<char*>(programName), nullptr};
  const int status = g_application_run(G_APPLICATION(application), 1, applicationArguments);
  g_object_unref(application);
  return status != 0 ? status : parts.status;
}

}  // namespace

int main(int argc, char* argv[]) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const zorvi::AgentOptions options = zorvi::parseAgentOptions(arguments);
  if (options.help) {
    std::cout << zorvi::AGENT_USAGE;
    return 0;
  }
  if (!options.problem.empty()) {
    std::cerr << "zorvi-agent: " << options.problem << "\n" << zorvi::AGENT_USAGE;
    return 2;
  }
  const zorvi::InstalledLog log(zorvi::FileLogOutput::openIn(zorvi::FileLogOutput::standardFolder()));
  logAgentStart(log.path(), options.headless);
  zorvi::OpenSslCrypto crypto;  // the keyed room's: made before it, gone after it
  if (const std::optional<std::string> newKey = zorvi::newRoomKeyOption(arguments)) {
    const int exitCode = zorvi::writeAgentNewRoomKey(crypto, *newKey, std::cout, std::cerr);
    zorvi::logEvent("program", "ended with exit code " + std::to_string(exitCode));
    return exitCode;
  }
  zorvi::AgentKeyFileRefusal refusal(std::cerr);
  zorvi::RoomKeyStart roomKey(crypto, zorvi::findAgentKeyFile(arguments), refusal, "agent");
  if (roomKey.refused()) {
    zorvi::logEvent("program", "ended with exit code 1");
    return 1;
  }
  const int exitCode = options.headless ? runHeadless(roomKey.keyedRoom()) : runWindowed(roomKey.keyedRoom(), argv[0]);
  zorvi::logEvent("program", "ended with exit code " + std::to_string(exitCode));
  return exitCode;
}
