#pragma once
// Where the tiles of each layout go. Box coordinates, origin at the lower left corner,
// y growing upwards; single-precision arithmetic throughout, as the tile sizes depend on it.
// A layout places tile positions 1, 2, …; which camera slot a position shows is the wall's
// arrangement (wall/WallArrangement.h).
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace gw {

// One tile alone, 2 × 2, 3 × 3 and 4 × 4 grids, two rows of three and three rows of two, and
// the mixed layouts: one big tile (two or three small tiles wide) with five or seven small ones
// along its right and bottom edges.
enum class WallLayout { One, Four, Nine, Sixteen, TwoByThree, ThreeByTwo, OnePlusFive, OnePlusSeven };

// Every layout, in the View menu's order.
const std::vector<WallLayout>& allLayouts();

// How many positions the layout shows.
int tileCount(WallLayout layout);

// The big tile of a layout: the one-tile layout's tile and a mixed layout's big one (position 1),
// which show the camera's main stream.
bool isLargeTile(WallLayout layout, int position);

// The name the settings file keeps ("1", "4", "9" for the first three, which stay what older
// settings files hold; "16", "2x3", "3x2", "1+5", "1+7"), and the way back; no value for a
// name not understood.
QString storedLayoutName(WallLayout layout);
std::optional<WallLayout> layoutFromStoredName(const QString& name);

struct TileFrames {
  QRectF placeholder;  // in the display box
  QRectF camera;       // in the placeholder
};

// The frames of a position (1 to tileCount) in a layout for a box of width w and height h; no
// value when the layout does not show that position.
std::optional<TileFrames> tileFrames(WallLayout layout, int position, float w, float h);

// The keyboard's way between tiles: the position beside `position` in that direction (for the
// mixed layouts, the tile across the edge nearest to its top or left side); `position` itself
// at the layout's edge; position 1 for a position the layout does not show.
enum class TileStep { Left, Right, Up, Down };
int neighbourTile(WallLayout layout, int position, TileStep step);

// A frame in lower-left coordinates turned into a widget rectangle inside a parent of the given
// height (upper-left origin, y growing downwards).
QRectF flippedInto(const QRectF& frame, float parentHeight);

}  // namespace gw
