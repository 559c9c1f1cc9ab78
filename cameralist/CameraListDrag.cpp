#include "cameralist/CameraListDrag.h"

#include "settings/WallSlots.h"
#include "wall/CameraDrag.h"

#include <QApplication>
#include <QDrag>
#include <QListWidget>
#include <QMouseEvent>

namespace gw {

CameraListDrag::CameraListDrag(QListWidget* list, std::function<int(int row)> slotOfRow)
    : QObject(list), list_(list), slotOfRow_(std::move(slotOfRow)) {
  list_->viewport()->installEventFilter(this);
}

QMimeData* CameraListDrag::mimeDataForRow(int row) const {
  const int slot = row >= 0 && row < list_->count() ? slotOfRow_(row) : 0;
  return slot >= 1 && slot <= kWallSlots ? cameraMimeData(slot) : nullptr;
}

bool CameraListDrag::eventFilter(QObject*, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    auto* e = static_cast<QMouseEvent*>(event);
    pressedAt_ = e->position().toPoint();
    pressedRow_ = e->button() == Qt::LeftButton ? list_->row(list_->itemAt(pressedAt_)) : -1;
  } else if (event->type() == QEvent::MouseButtonRelease) {
    pressedRow_ = -1;
  } else if (event->type() == QEvent::MouseMove && pressedRow_ >= 0) {
    auto* e = static_cast<QMouseEvent*>(event);
    if (!(e->buttons() & Qt::LeftButton) ||
        (e->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance())
      return false;
    QMimeData* data = mimeDataForRow(pressedRow_);
    pressedRow_ = -1;
    if (!data) return false;
    auto* drag = new QDrag(list_);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction);
    return true;
  }
  return false;
}

}  // namespace gw
