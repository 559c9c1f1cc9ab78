#pragma once
// The camera list as the source of a drag: a listed camera that has a wall position is dragged
// from its row onto a tile of the wall (wall/CameraDrag.h says what is carried). Watches the
// list's viewport; clicks and selection stay the list's own.
//
// Main thread only.
#include <QObject>
#include <QPoint>

#include <functional>

class QListWidget;
class QMimeData;

namespace gw {

class CameraListDrag : public QObject {
  Q_OBJECT
 public:
  // `slotOfRow` gives a row's camera slot (its wall position).
  CameraListDrag(QListWidget* list, std::function<int(int row)> slotOfRow);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // What dragging the row carries: null for a row whose camera is not on the wall.
  QMimeData* mimeDataForRow(int row) const;

 private:
  QListWidget* const list_;
  const std::function<int(int)> slotOfRow_;
  int pressedRow_ = -1;
  QPoint pressedAt_;
};

}  // namespace gw
