#pragma once
// Nine tiles without a wall window: a camera view and a descriptor per slot, as the wall's parts
// reach them (SlotTiles). Nothing is shown.
#include "wall/CameraDescriptor.h"
#include "wall/QTPlayerViewSubclass.h"

#include <array>

namespace gw::test {

struct WindowlessTiles {
  WindowlessTiles() {
    for (int n = 1; n <= 9; ++n) {
      views[size_t(n - 1)].setCamIndex(n);
      descriptors[size_t(n - 1)].setCamera(&views[size_t(n - 1)]);
      descriptors[size_t(n - 1)].setCameraName(QStringLiteral("Camera %1").arg(n));
    }
  }
  SlotTiles lookup() {
    return [this](int n) { return n >= 1 && n <= 9 ? &descriptors[size_t(n - 1)] : nullptr; };
  }
  QTPlayerViewSubclass& view(int n) { return views[size_t(n - 1)]; }
  CameraDescriptor& descriptor(int n) { return descriptors[size_t(n - 1)]; }

  std::array<QTPlayerViewSubclass, 9> views;
  std::array<CameraDescriptor, 9> descriptors;  // declared last: gone before the views
};

}  // namespace gw::test
