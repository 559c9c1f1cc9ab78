#pragma once
// Drag and drop on the wall's tiles: a tile dragged with the mouse carries its camera (unless
// it is zoomed in: then the drag pans its picture, the tile's own business); a camera
// dropped on a tile (from another tile or from the camera list) goes to that tile, and the camera
// that was there takes its place. Watches the tiles it is given as an event filter; the tiles'
// own handling of a click (selection) is left as it is.
//
// Main thread only.
#include <QObject>
#include <QPoint>
#include <QPointer>

namespace gw {

class QTPlayerViewSubclass;

class TileDragDrop : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  void watch(QTPlayerViewSubclass* tile);
  bool eventFilter(QObject* watched, QEvent* event) override;

 signals:
  // The camera of `slot` was dropped on the tile of slot `ontoSlot`.
  void cameraDropped(int slot, int ontoSlot);

 private:
  QPointer<QTPlayerViewSubclass> pressed_;
  QPoint pressedAt_;
};

}  // namespace gw
