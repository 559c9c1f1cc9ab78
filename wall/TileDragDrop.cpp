/*
 * Turns mouse and drag events of the watched tiles into camera drags and drops. A left press on an
 * unzoomed tile is remembered, enough movement then starts a drag carrying that tile's slot, and a
 * drop emits cameraDropped with both slots. The exchange itself is left to whoever handles that
 * signal.
 */
#include "wall/TileDragDrop.h"

#include "wall/CameraDrag.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QMouseEvent>

namespace gw {

void TileDragDrop::watch(QTPlayerViewSubclass* tile) {
  tile->setAcceptDrops(true);
  tile->installEventFilter(this);
}

bool TileDragDrop::eventFilter(QObject* watched, QEvent* event) {
  auto* tile = qobject_cast<QTPlayerViewSubclass*>(watched);
  if (!tile) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(event);
      // A zoomed tile's drag pans its picture (the tile's own); only a whole picture is carried.
      if (e->button() == Qt::LeftButton && !tile->zoom().isZoomed()) {
        pressed_ = tile;
        pressedAt_ = e->position().toPoint();
      }
      return false;  // the tile selects as before
    }
    case QEvent::MouseButtonRelease: pressed_ = nullptr; return false;
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(event);
      // The press must have been on this same tile, as pressedAt_ is in its coordinates. With a
      // start distance of 10, moving 6 right and 4 down is enough (6 + 4 = 10).
      if (pressed_ != tile || !(e->buttons() & Qt::LeftButton) ||
          (e->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
        return false;
      // Cleared before exec, which runs its own event loop until the drag ends, so the finished
      // press cannot start a second drag.
      pressed_ = nullptr;
      auto* drag = new QDrag(tile);
      drag->setMimeData(cameraMimeData(tile->camIndex()));
      drag->setPixmap(tile->grab().scaledToWidth(160, Qt::SmoothTransformation));
      drag->exec(Qt::MoveAction);
      return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Drag enter and move events both derive from QDropEvent, so one cast serves them.
      auto* e = static_cast<QDropEvent*>(event);
      if (draggedCameraSlot(e->mimeData())) {
        e->setDropAction(Qt::MoveAction);
        e->accept();
      } else {
        e->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      const std::optional<int> slot = draggedCameraSlot(e->mimeData());
      if (!slot) {
        e->ignore();
        return true;
      }
      e->setDropAction(Qt::MoveAction);
      e->accept();
      emit cameraDropped(*slot, tile->camIndex());
      return true;
    }
    default: return false;
  }
}

}  // namespace gw
