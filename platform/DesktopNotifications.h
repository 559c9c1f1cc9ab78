#pragma once
// Desktop notifications: a short message the desktop shows in its corner or notification list
// (the freedesktop.org Notifications service on the D-Bus session bus), for what the user should
// hear of while looking at another window.
//
// Sending never waits: the call goes out and its answer is not awaited. Without a session bus
// nothing is sent (and no bus is started for it, platform/SessionBus.h).
#include <QString>

namespace gw {

// The name of the program's desktop file (without ".desktop"), by which the desktop ties its
// windows and notifications to its icon and name; also the AppStream component id.
inline constexpr char kDesktopFileName[] = "example.kelvo.Gridwatch";

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  virtual void notify(const QString& summary, const QString& body) = 0;
};

// The desktop's Notifications service. Main thread only.
class DesktopNotifications : public NotificationSink {
 public:
  void notify(const QString& summary, const QString& body) override;
  // The one for the process.
  static DesktopNotifications& session();
};

}  // namespace gw
