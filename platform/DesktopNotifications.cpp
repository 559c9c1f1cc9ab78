/*
 * Sends a desktop notification as one asynchronous D-Bus method call. notify() gives up silently
 * when there is no session bus or no connection to it.
 */
#include "platform/DesktopNotifications.h"

#include "platform/SessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace gw {

void DesktopNotifications::notify(const QString& summary, const QString& body) {
  // Asked before sessionBus(), because that call itself tries to connect.
  if (!sessionBusAvailable()) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  // Argument order and types form the call's D-Bus signature, so the 0 below must stay unsigned
  // and the empty action list must stay in place.
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QString::fromLatin1(kDesktopFileName));
  // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
  // desktop's own).
  call << QStringLiteral("Gridwatch") << 0u << QStringLiteral("gridwatch") << summary << body << QStringList()
       << hints << -1;
  bus.asyncCall(call);  // the answer (the notification's id) is not needed
}

DesktopNotifications& DesktopNotifications::session() {
  static DesktopNotifications notifications;
  return notifications;
}

}  // namespace gw
