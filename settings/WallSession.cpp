/*
 * Keeps the wall's state between runs as short texts in the settings store, reached through
 * Common. Setters write what they are given without checking it; the getters do the checking, so a
 * damaged or hand-edited entry reads as absent or as its default. Layout, arrangement and tour add
 * the wall's text to their keys and so are kept per wall, while the window, the selected and
 * full-screen cameras, the armed alarms and the display switches have one entry each.
 */
#include "settings/WallSession.h"

#include "settings/Common.h"
#include "settings/WallSlots.h"

#include <QStringList>

namespace gw {
namespace {

// A number outside low to high counts as not stored; it is not moved to the nearest bound.
std::optional<int> storedInt(const QString& key, int low, int high) {
  bool ok = false;
  const int v = Common::storedText(key).trimmed().toInt(&ok);
  if (!ok || v < low || v > high) return std::nullopt;
  return v;
}

// Just "1" and "0" count as stored; other text, a missing entry's included, gives the caller's
// fallback.
bool storedFlag(const QString& key, bool fallback) {
  const QString v = Common::storedText(key).trimmed();
  if (v == QLatin1String("1")) return true;
  if (v == QLatin1String("0")) return false;
  return fallback;
}

void storeFlag(const QString& key, bool on) { Common::storeText(key, on ? QStringLiteral("1") : QStringLiteral("0")); }

// Far beyond any screen, but small enough that the window system's arithmetic cannot overflow.
constexpr int kMaxCoordinate = 1 << 20;

}  // namespace

QString WallSession::layoutName(const QString& wall) { return Common::storedText(QStringLiteral("WallLayout") + wall).trimmed(); }
void WallSession::setLayoutName(const QString& name, const QString& wall) {
  Common::storeText(QStringLiteral("WallLayout") + wall, name);
}

std::vector<int> WallSession::arrangement(const QString& wall) {
  const QStringList parts = Common::storedText(QStringLiteral("WallArrangement") + wall).split(QLatin1Char(','));
  // A missing entry fails here too, since splitting an empty text gives one empty part. An empty
  // result means that no usable order is stored.
  if (parts.size() != kWallSlots) return {};
  std::vector<int> order;
  std::set<int> seen;
  for (const QString& part : parts) {
    bool ok = false;
    const int slot = part.trimmed().toInt(&ok);
    // As many parts as there are slots, each in range and none repeated, means that an accepted
    // order holds every slot exactly once. One bad part therefore rejects the whole order, because
    // leaving it out would lose a camera.
    if (!ok || slot < 1 || slot > kWallSlots || !seen.insert(slot).second) return {};
    order.push_back(slot);
  }
  return order;
}
void WallSession::setArrangement(const std::vector<int>& order, const QString& wall) {
  QStringList parts;
  for (int slot : order) parts << QString::number(slot);
  Common::storeText(QStringLiteral("WallArrangement") + wall, parts.join(QLatin1Char(',')));
}

WallSession::Tour WallSession::tour(const QString& wall) {
  Tour t;
  t.on = storedFlag(QStringLiteral("WallTour") + wall, false);
  // A missing or out-of-range duration keeps the default that Tour starts with, and does not
  // affect whether the tour is on.
  t.seconds = storedInt(QStringLiteral("WallTourSeconds") + wall, Tour::kShortest, Tour::kLongest).value_or(t.seconds);
  return t;
}
void WallSession::setTour(const Tour& tour, const QString& wall) {
  storeFlag(QStringLiteral("WallTour") + wall, tour.on);
  Common::storeText(QStringLiteral("WallTourSeconds") + wall, QString::number(tour.seconds));
}

std::optional<WallSession::Window> WallSession::window() {
  const QStringList parts = Common::storedText(QStringLiteral("WallGeometry")).split(QLatin1Char(','));
  if (parts.size() != 4) return std::nullopt;
  int v[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    v[i] = parts[i].trimmed().toInt(&ok);
    // Negative positions are valid, as a screen may lie to the left of or above the primary one.
    // The bound is 1048576 either way.
    if (!ok || v[i] < -kMaxCoordinate || v[i] > kMaxCoordinate) return std::nullopt;
  }
  // Width and height must be positive, or the whole geometry counts as not stored.
  if (v[2] <= 0 || v[3] <= 0) return std::nullopt;
  return Window{QRect(v[0], v[1], v[2], v[3]), Common::storedText(QStringLiteral("WallScreen")),
                storedFlag(QStringLiteral("WallMaximized"), false)};
}
void WallSession::setWindow(const Window& w) {
  const QRect& g = w.geometry;
  // The order x, y, width, height is the one window() reads back by position.
  Common::storeText(QStringLiteral("WallGeometry"),
                    QStringLiteral("%1,%2,%3,%4").arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()));
  Common::storeText(QStringLiteral("WallScreen"), w.screen);
  storeFlag(QStringLiteral("WallMaximized"), w.maximized);
}

std::optional<int> WallSession::selectedSlot() { return storedInt(QStringLiteral("WallSelectedCamera"), 1, kWallSlots); }
void WallSession::setSelectedSlot(int slot) {
  Common::storeText(QStringLiteral("WallSelectedCamera"), QString::number(slot));
}

std::optional<int> WallSession::fullScreenSlot() { return storedInt(QStringLiteral("WallFullScreenCamera"), 1, kWallSlots); }
void WallSession::setFullScreenSlot(std::optional<int> slot) {
  // No full-screen camera is stored as no key at all, which fullScreenSlot() reads back as
  // nullopt.
  if (slot)
    Common::storeText(QStringLiteral("WallFullScreenCamera"), QString::number(*slot));
  else
    Common::removeStoredKey(QStringLiteral("WallFullScreenCamera"));
}

std::set<int> WallSession::armedAlarms() {
  std::set<int> chosen;
  for (const QString& part : Common::storedText(QStringLiteral("WallArmedAlarms")).split(QLatin1Char(','))) {
    bool ok = false;
    const int slot = part.trimmed().toInt(&ok);
    // Unlike in an arrangement, a bad part is skipped and the rest kept, since each slot stands
    // for itself: "3,x,0,3" gives just slot 3.
    if (ok && slot >= 1 && slot <= kWallSlots) chosen.insert(slot);
  }
  return chosen;
}
void WallSession::setArmedAlarms(const std::set<int>& chosen) {
  QStringList parts;
  // The set iterates in ascending order, so the same choice is always stored as the same text, for
  // example "2,5".
  for (int slot : chosen) parts << QString::number(slot);
  Common::storeText(QStringLiteral("WallArmedAlarms"), parts.join(QLatin1Char(',')));
}

// Names are shown until a "0" is stored.
bool WallSession::cameraNamesShown() { return storedFlag(QStringLiteral("WallShowCameraNames"), true); }
void WallSession::setCameraNamesShown(bool shown) { storeFlag(QStringLiteral("WallShowCameraNames"), shown); }

// On by default as well, so a new settings file starts with notifications enabled.
bool WallSession::desktopNotifications() { return storedFlag(QStringLiteral("DesktopNotifications"), true); }
void WallSession::setDesktopNotifications(bool on) { storeFlag(QStringLiteral("DesktopNotifications"), on); }

}  // namespace gw
