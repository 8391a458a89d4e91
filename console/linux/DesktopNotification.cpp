#include "console/linux/DesktopNotification.h"

#include <cstdlib>
#include <string>

#include "platform/GbkText.h"
#include "platform/Log.h"

namespace zorvi {
namespace {

constexpr int NOTIFICATION_TIMEOUT_MS = -1;  // the server's own default
constexpr char APPLICATION_NAME[] = "Zorvi Sync";

}  // namespace

DesktopNotification::DesktopNotification() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address == nullptr || address[0] == '\0') {
    return;
  }
  // A connection of its own, not the process's shared one: that one ends the whole process when
  // the bus goes away (the session ending), where losing the notifications is enough.
  GError* failure = nullptr;
  bus_.reset(g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &failure));
  const UniqueGError error(failure);
  if (!bus_) {
    logEvent("window", std::string("no session bus for notifications: ") + (error ? error->message : "unknown"));
  }
}

DesktopNotification::~DesktopNotification() { g_cancellable_cancel(pending_.get()); }

void DesktopNotification::show(std::string_view summary, std::string_view body) {
  if (!bus_) {
    return;
  }
  const std::string summaryText = utf8FromGbk(summary);
  const std::string bodyText = utf8FromGbk(body);
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_dbus_connection_call(
      bus_.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
      "Notify",
      g_variant_new("(susssasa{sv}i)", APPLICATION_NAME, lastId_, "", summaryText.c_str(), bodyText.c_str(), &actions,
                    &hints, NOTIFICATION_TIMEOUT_MS),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, pending_.get(),
      [](GObject* source, GAsyncResult* result, gpointer self) {
        GError* failure = nullptr;
        const UniqueGVariant reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &failure));
        const UniqueGError error(failure);
        if (!reply) {
          if (g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
            return;  // the notifier is gone
          }
          logEvent("window", std::string("notification not shown: ") + (error ? error->message : "unknown"));
          return;
        }
        g_variant_get(reply.get(), "(u)", &static_cast<DesktopNotification*>(self)->lastId_);
      },
      this);
}

}  // namespace zorvi
