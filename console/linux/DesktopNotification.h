#pragma once
// A desktop notification through the session bus (org.freedesktop.Notifications), for an agent
// without a window. Nothing happens without a session bus or a notification service; the call
// never blocks the GUI thread.

#include <gio/gio.h>

#include <string_view>

#include "platform/linux/GlibOwnership.h"

namespace zorvi {

class DesktopNotification {
 public:
  // Connects to the session bus when DBUS_SESSION_BUS_ADDRESS names one.
  DesktopNotification();
  ~DesktopNotification();

  DesktopNotification(const DesktopNotification&) = delete;
  DesktopNotification& operator=(const DesktopNotification&) = delete;

  bool available() const { return static_cast<bool>(bus_); }
  // `summary` and `body` are GBK. Replaces this agent's previous notification.
  void show(std::string_view summary, std::string_view body);

 private:
  UniqueGObject<GDBusConnection> bus_;
  // Cancelled when the object goes: a reply still on its way must not reach it.
  UniqueGObject<GCancellable> pending_{g_cancellable_new()};
  guint32 lastId_ = 0;
};

}  // namespace zorvi
