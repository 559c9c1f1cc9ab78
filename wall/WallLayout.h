#pragma once
// Where the tiles of each display mode go. Box coordinates, origin at the lower left corner,
// y growing upwards; single-precision arithmetic throughout, as the tile sizes depend on it.
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace gw {

struct TileFrames {
  QRectF placeholder;  // in the display box
  QRectF camera;       // in the placeholder
};

// The frames of slot (1 to 9) in display mode (0, 4 or 9) for a box of width w and height h;
// no value when the mode does not show that slot.
std::optional<TileFrames> tileFrames(int mode, int slot, float w, float h);

// A frame in lower-left coordinates turned into a widget rectangle inside a parent of the given
// height (upper-left origin, y growing downwards).
QRectF flippedInto(const QRectF& frame, float parentHeight);

}  // namespace gw
