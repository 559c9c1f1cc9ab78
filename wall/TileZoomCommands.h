#pragma once
// The View menu's zoom items: Zoom In (Ctrl++ and Ctrl+=), Zoom Out (Ctrl+−) and Reset Zoom
// (Ctrl+0), acting on the full-screen tile while there is one, else on the selected tile. They
// zoom about the middle of what the tile shows; the wheel zooms about the pointer (the tile
// itself, QTPlayerViewSubclass).
//
// Main thread only. Owned by the wall controller, which hands the actions to the full-screen
// window too, so that their keys work there.
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;

namespace gw {

class QTPlayerViewSubclass;

class TileZoomCommands : public QObject {
  Q_OBJECT
 public:
  // `target`: the tile the commands act on now, or null. The items go at the end of `menu`.
  TileZoomCommands(QMenu* menu, std::function<QTPlayerViewSubclass*()> target, QObject* parent = nullptr);

  QAction* zoomIn() const { return zoomIn_; }
  QAction* zoomOut() const { return zoomOut_; }
  QAction* resetZoom() const { return reset_; }
  QList<QAction*> actions() const { return {zoomIn_, zoomOut_, reset_}; }

 private:
  QAction* add(QMenu* menu, const QString& text, const QString& tip, const QList<QKeySequence>& keys,
               bool (QTPlayerViewSubclass::*command)());

  std::function<QTPlayerViewSubclass*()> target_;
  QAction* zoomIn_ = nullptr;
  QAction* zoomOut_ = nullptr;
  QAction* reset_ = nullptr;
};

}  // namespace gw
