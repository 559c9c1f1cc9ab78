#pragma once
// What the wall was like when the program last ended, kept in the settings file so that the
// next start opens the same way: the layout, which camera each tile shows, the camera tour,
// the window's place, size and screen, the selected tile, the tile shown full screen, the slots
// whose motion alarms were armed, and the wall's view choices (camera names on the tiles,
// desktop notifications). Flat keys in the settings store, as text like every other value; a
// value missing or not understood reads as none.
//
// Main thread only, like the settings store.
#include <QRect>
#include <QString>

#include <optional>
#include <set>
#include <vector>

namespace gw {

class WallSession {
 public:
  WallSession() = delete;

  // The keys below without `wall` are the first wall's; the layout, the arrangement and the tour
  // are a wall's own, `wall` names which (empty: the first wall), so that walls side by side
  // keep theirs apart.

  // The layout's stored name ("1", "4", "9" as before, and the wall's other layouts' names);
  // empty when none is stored. The wall reads it (wall/WallLayout.h).
  static QString layoutName(const QString& wall = {});
  static void setLayoutName(const QString& name, const QString& wall = {});

  // Which slot each tile position shows, position 1 first: the slots 1 to kWallSlots, each once.
  // Empty when none is stored or what is stored is not such an order.
  static std::vector<int> arrangement(const QString& wall = {});
  static void setArrangement(const std::vector<int>& order, const QString& wall = {});

  // The camera tour: whether it runs and how many seconds each set of cameras stays.
  struct Tour {
    static constexpr int kShortest = 5;
    static constexpr int kLongest = 300;
    bool on = false;
    int seconds = 10;
  };
  static Tour tour(const QString& wall = {});
  static void setTour(const Tour& tour, const QString& wall = {});

  // The window's normal geometry (its content, not the frame), the screen it was on, and
  // whether it was maximised.
  struct Window {
    QRect geometry;
    QString screen;
    bool maximized = false;
  };
  static std::optional<Window> window();
  static void setWindow(const Window& window);

  // The selected slot, 1 to kWallSlots.
  static std::optional<int> selectedSlot();
  static void setSelectedSlot(int slot);

  // The slot shown full screen; none while no tile is.
  static std::optional<int> fullScreenSlot();
  static void setFullScreenSlot(std::optional<int> slot);

  // The slots (1 to kWallSlots) whose motion alarms are armed.
  static std::set<int> armedAlarms();
  static void setArmedAlarms(const std::set<int>& chosen);

  // Camera names over the tiles' pictures (shown by default).
  static bool cameraNamesShown();
  static void setCameraNamesShown(bool shown);

  // Desktop notifications while the wall is not the active window (on by default).
  static bool desktopNotifications();
  static void setDesktopNotifications(bool on);
};

}  // namespace gw
