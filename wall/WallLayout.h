#pragma once
// Where the tiles of each layout go. Box coordinates, origin at the lower left corner,
// y growing upwards; single-precision arithmetic throughout, as the tile sizes depend on it.
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace gw {

// The wall's three layouts: slot 1 alone, slots 1 to 4, slots 1 to 9.
enum class WallLayout { One, Four, Nine };

struct TileFrames {
  QRectF placeholder;  // in the display box
  QRectF camera;       // in the placeholder
};

// The frames of slot (1 to 9) in a layout for a box of width w and height h; no value when the
// layout does not show that slot.
std::optional<TileFrames> tileFrames(WallLayout layout, int slot, float w, float h);

// The keyboard's way between tiles: the slot beside `slot` on the layout's grid in that
// direction; `slot` itself at the grid's edge; slot 1 for a slot the layout does not show.
enum class TileStep { Left, Right, Up, Down };
int neighbourTile(WallLayout layout, int slot, TileStep step);

// A frame in lower-left coordinates turned into a widget rectangle inside a parent of the given
// height (upper-left origin, y growing downwards).
QRectF flippedInto(const QRectF& frame, float parentHeight);

}  // namespace gw
