// The headless agent's desktop notifications on a real session bus: a private dbus-daemon, and a
// notification service in the test that records every Notify call it gets.

#include "console/linux/DesktopNotification.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "diagnostics/DiagnosticLog.h"
#include "platform/Log.h"
#include "tests/diagnostics/RecordingLogOutput.h"

extern char** environ;

namespace zorvi {
namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// A session bus of the test's own, gone with it; DBUS_SESSION_BUS_ADDRESS names it meanwhile.
class PrivateSessionBus {
 public:
  PrivateSessionBus() {
    int pipe[2];
    if (::pipe(pipe) != 0) {
      return;
    }
    const std::string printAddress = "--print-address=" + std::to_string(pipe[1]);
    const char* arguments[] = {"dbus-daemon", "--session", "--nofork", printAddress.c_str(), nullptr};
    if (posix_spawnp(&pid_, "dbus-daemon", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0) {
      pid_ = -1;
    }
    ::close(pipe[1]);
    char buffer[512];
    ssize_t got = 0;
    while (pid_ > 0 && (got = ::read(pipe[0], buffer, sizeof buffer)) > 0) {
      address_.append(buffer, static_cast<std::size_t>(got));
      if (address_.find('\n') != std::string::npos) {
        break;
      }
    }
    ::close(pipe[0]);
    address_ = address_.substr(0, address_.find('\n'));
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
  }
  ~PrivateSessionBus() {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& address() const { return address_; }

 private:
  pid_t pid_ = -1;
  std::string address_;
};

constexpr char NOTIFICATIONS_INTERFACE[] = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
  </interface>
</node>)";

struct Notified {
  std::string application;
  guint32 replaces = 0;
  std::string summary;
  std::string body;
};

// The desktop's notification server: answers each Notify with a new id, 41 upward.
class NotificationService {
 public:
  explicit NotificationService(const std::string& address) {
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (connection_ == nullptr) {
      return;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(NOTIFICATIONS_INTERFACE, nullptr);
    static const GDBusInterfaceVTable table{&NotificationService::onCall, nullptr, nullptr, {}};
    g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications", node->interfaces[0], &table,
                                      this, nullptr, nullptr);
    g_dbus_node_info_unref(node);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.Notifications", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
    if (reply != nullptr) {
      g_variant_unref(reply);
    }
  }
  ~NotificationService() {
    if (connection_ != nullptr) {
      g_object_unref(connection_);
    }
  }
  bool running() const { return connection_ != nullptr; }

  std::vector<Notified> calls;

 private:
  static void onCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                     GDBusMethodInvocation* invocation, gpointer self) {
    auto* service = static_cast<NotificationService*>(self);
    const gchar* application = nullptr;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    guint32 replaces = 0;
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &application, &replaces, nullptr, &summary, &body, nullptr,
                  nullptr, nullptr);
    service->calls.push_back(Notified{application, replaces, summary, body});
    g_dbus_method_invocation_return_value(invocation,
                                         g_variant_new("(u)", static_cast<guint32>(40 + service->calls.size())));
  }

  GDBusConnection* connection_ = nullptr;
};

// Runs the default main context until `done` holds; bounded.
bool iterateUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return done();
}

void iterateFor(std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
}

TEST(DesktopNotification, ShowsTheTextInUtf8AndReplacesItsOwnLastNotification) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().empty()) << "dbus-daemon did not start";
  NotificationService service(bus.address());
  ASSERT_TRUE(service.running());

  DesktopNotification notification;
  ASSERT_TRUE(notification.available());
  notification.show("服务器消息", "请在下午三点前完成测试");
  ASSERT_TRUE(iterateUntil([&] { return service.calls.size() == 1; }));
  iterateFor(std::chrono::milliseconds(100));  // the reply with the id reaches the agent
  notification.show("服务器消息", "第二条");
  ASSERT_TRUE(iterateUntil([&] { return service.calls.size() == 2; }));

  EXPECT_EQ(service.calls[0].application, "Zorvi Sync");
  EXPECT_EQ(service.calls[0].replaces, 0u);
  EXPECT_EQ(service.calls[0].summary, utf8(u8"服务器消息"));
  EXPECT_EQ(service.calls[0].body, utf8(u8"请在下午三点前完成测试"));
  EXPECT_EQ(service.calls[1].replaces, 41u);
  EXPECT_EQ(service.calls[1].body, utf8(u8"第二条"));
}

TEST(DesktopNotification, WithoutABusOrAServiceNothingIsShownAndTheAgentGoesOn) {
  test::RecordingLogOutput output;
  DiagnosticLog log(output);
  installDiagnosticLog(&log);
  {
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    DesktopNotification noBus;
    EXPECT_FALSE(noBus.available());
    noBus.show("服务器消息", "no one to see it");
  }
  {
    PrivateSessionBus bus;  // a bus, but no notification service on it
    DesktopNotification noService;
    ASSERT_TRUE(noService.available());
    noService.show("服务器消息", "no service");
    iterateUntil([&] {
      log.flush();
      return output.current().find("notification not shown") != std::string::npos;
    });
  }
  installDiagnosticLog(nullptr);
  log.flush();
  EXPECT_NE(output.current().find("window: <notification not shown: "), std::string::npos) << output.current();
}

TEST(DesktopNotification, AReplyArrivingAfterTheNotifierIsGoneTouchesNothing) {
  PrivateSessionBus bus;
  NotificationService service(bus.address());
  ASSERT_TRUE(service.running());
  {
    DesktopNotification notification;
    notification.show("服务器消息", "gone before the answer");
  }
  ASSERT_TRUE(iterateUntil([&] { return service.calls.size() == 1; }));
  iterateFor(std::chrono::milliseconds(200));  // AddressSanitizer would catch a write into the freed notifier
}

}  // namespace
}  // namespace zorvi
