#pragma once
// What the wall was like when the program last ended, kept in the settings file so that the
// next start opens the same way: the layout, the window's place, size and screen, the selected
// tile, the tile shown full screen, the slots whose motion alarms were armed, and the wall's
// view choices (camera names on the tiles, desktop notifications). Flat keys in the settings
// store, as text like every other value; a value missing or not understood reads as none.
//
// Main thread only, like the settings store.
#include <QRect>
#include <QString>

#include <optional>
#include <set>

namespace gw {

class WallSession {
 public:
  WallSession() = delete;

  // How many tiles the layout shows: 1, 4 or 9.
  static std::optional<int> layoutTiles();
  static void setLayoutTiles(int tiles);

  // The window's normal geometry (its content, not the frame), the screen it was on, and
  // whether it was maximised.
  struct Window {
    QRect geometry;
    QString screen;
    bool maximized = false;
  };
  static std::optional<Window> window();
  static void setWindow(const Window& window);

  // The selected slot, 1 to 9.
  static std::optional<int> selectedSlot();
  static void setSelectedSlot(int slot);

  // The slot shown full screen; none while no tile is.
  static std::optional<int> fullScreenSlot();
  static void setFullScreenSlot(std::optional<int> slot);

  // The slots (1 to 9) whose motion alarms are armed.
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
