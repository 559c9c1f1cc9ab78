/*
 * Writes a slot number as decimal text into drag data and reads it back, refusing what is not a
 * wall slot.
 */
#include "wall/CameraDrag.h"

#include "settings/WallSlots.h"

#include <QMimeData>

namespace gw {

QMimeData* cameraMimeData(int slot) {
  auto* data = new QMimeData;
  data->setData(kCameraMimeType, QByteArray::number(slot));
  return data;
}

std::optional<int> draggedCameraSlot(const QMimeData* data) {
  if (!data || !data->hasFormat(kCameraMimeType)) return std::nullopt;
  const QByteArray text = data->data(kCameraMimeType);
  if (text.isEmpty() || text.size() > 2) return std::nullopt;  // "1" to "16"
  bool ok = false;
  const int slot = text.toInt(&ok);
  // Two digits can still be out of range: "99" parses and is refused here.
  if (!ok || slot < 1 || slot > kWallSlots) return std::nullopt;
  return slot;
}

}  // namespace gw
