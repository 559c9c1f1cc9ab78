// Fuzzes the reading of a dropped camera: whatever another program puts under the camera type
// is a wall slot or nothing.
#include "settings/WallSlots.h"
#include "wall/CameraDrag.h"

#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QMimeData mime;
  mime.setData(gw::kCameraMimeType, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  const std::optional<int> slot = gw::draggedCameraSlot(&mime);
  if (slot && (*slot < 1 || *slot > gw::kWallSlots)) std::abort();
  return 0;
}
