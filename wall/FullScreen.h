#pragma once
// One tile full screen: the tile's view moves into a frameless full-screen window of its own
// and goes back into its placeholder, where it was, when it leaves.
//
// It owns the full-screen window while a tile is in it. Only the tile that is full screen can
// leave; however its window closes (Escape through the wall, the window manager's close), the
// tile goes home first, so the window never takes the tile down with it; and a tile still full
// screen when this object goes is put home too (or goes with the window, when its home has gone).
//
// Main thread only. Owned by the wall controller (CamsViewController): a double click on a
// tile, the full-screen button, menu item and control panel enter; Escape on the tile leaves.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QAction;
class QWidget;

namespace gw {

class QTPlayerViewSubclass;

class FullScreen : public QObject {
  Q_OBJECT
 public:
  FullScreen() = default;
  ~FullScreen() override;

  // The view leaves its placeholder for a full-screen window on the primary screen and takes
  // the keyboard; false (nothing changes) for no view or while a tile is full screen.
  bool enter(QTPlayerViewSubclass* view);
  // The full-screen view goes back into its placeholder with the geometry it had, and the
  // window closes; false (nothing changes) when `view` is not the one full screen.
  bool leave(QTPlayerViewSubclass* view);

  // Commands whose keys work in the full-screen window as in the wall (the zoom items).
  void setCommands(QList<QAction*> commands) { commands_ = std::move(commands); }

  bool isFullScreen() const;
  QTPlayerViewSubclass* view() const;  // the tile that is full screen, or null
  QWidget* window() const;             // its window, or null

 signals:
  // The view is back in its placeholder (the wall lays its tiles out again and gives it the
  // keyboard).
  void tileReturned(gw::QTPlayerViewSubclass* view);

 private:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void putBack();

  QList<QAction*> commands_;
  QPointer<QWidget> window_;
  QPointer<QTPlayerViewSubclass> view_;
  QPointer<QWidget> home_;  // the placeholder the full-screen tile came from
  QRect homeGeometry_;
  bool leaving_ = false;  // leave() is closing the window
};

}  // namespace gw
