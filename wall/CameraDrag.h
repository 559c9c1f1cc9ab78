#pragma once
// A camera carried by drag and drop: from the camera list or from a tile onto a tile of the
// wall. What is carried is the camera's slot, as text under a type of this program's own; a
// drop from another program is read as outside input (a slot number within the wall's slots,
// nothing else).
#include <QString>

#include <optional>

class QMimeData;

namespace gw {

inline const QString kCameraMimeType = QStringLiteral("application/x-gridwatch-camera-slot");

// New data carrying `slot` (the caller hands it to a QDrag, which owns it).
QMimeData* cameraMimeData(int slot);
// The wall slot the data carries; none for anything else.
std::optional<int> draggedCameraSlot(const QMimeData* data);

}  // namespace gw
