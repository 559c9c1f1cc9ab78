#include "wall/WallLayout.h"

#include <cstdlib>

namespace gw {

namespace {

// A tile's place on its layout's grid: column and row of its top left cell (row 0 at the top)
// and how many cells wide and high it is.
struct Cell {
  int column, row, span;
};

struct Grid {
  int columns, rows;
  std::vector<Cell> cells;  // position 1 first
};

Grid plainGrid(int columns, int rows) {
  Grid g{columns, rows, {}};
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) g.cells.push_back({c, r, 1});
  return g;
}

// The big tile in the top left corner, the small ones down its right edge, then along the
// bottom row from the left.
Grid mixedGrid(int side) {
  Grid g{side, side, {{0, 0, side - 1}}};
  for (int r = 0; r < side - 1; ++r) g.cells.push_back({side - 1, r, 1});
  for (int c = 0; c < side; ++c) g.cells.push_back({c, side - 1, 1});
  return g;
}

const Grid& gridOf(WallLayout layout) {
  static const Grid one = plainGrid(1, 1), four = plainGrid(2, 2), nine = plainGrid(3, 3), sixteen = plainGrid(4, 4),
                    twoByThree = plainGrid(3, 2), threeByTwo = plainGrid(2, 3), onePlusFive = mixedGrid(3),
                    onePlusSeven = mixedGrid(4);
  switch (layout) {
    case WallLayout::One: return one;
    case WallLayout::Four: return four;
    case WallLayout::Nine: return nine;
    case WallLayout::Sixteen: return sixteen;
    case WallLayout::TwoByThree: return twoByThree;
    case WallLayout::ThreeByTwo: return threeByTwo;
    case WallLayout::OnePlusFive: return onePlusFive;
    case WallLayout::OnePlusSeven: return onePlusSeven;
  }
  return one;
}

bool isMixed(WallLayout layout) { return layout == WallLayout::OnePlusFive || layout == WallLayout::OnePlusSeven; }

// Cells overlap along one axis.
bool overlap(int a, int aSpan, int b, int bSpan) { return a < b + bSpan && b < a + aSpan; }

}  // namespace

const std::vector<WallLayout>& allLayouts() {
  static const std::vector<WallLayout> all = {WallLayout::One,        WallLayout::Four,       WallLayout::Nine,
                                              WallLayout::Sixteen,    WallLayout::TwoByThree, WallLayout::ThreeByTwo,
                                              WallLayout::OnePlusFive, WallLayout::OnePlusSeven};
  return all;
}

int tileCount(WallLayout layout) { return int(gridOf(layout).cells.size()); }

bool isLargeTile(WallLayout layout, int position) {
  return position == 1 && (layout == WallLayout::One || isMixed(layout));
}

QString storedLayoutName(WallLayout layout) {
  switch (layout) {
    case WallLayout::One: return QStringLiteral("1");
    case WallLayout::Four: return QStringLiteral("4");
    case WallLayout::Nine: return QStringLiteral("9");
    case WallLayout::Sixteen: return QStringLiteral("16");
    case WallLayout::TwoByThree: return QStringLiteral("2x3");
    case WallLayout::ThreeByTwo: return QStringLiteral("3x2");
    case WallLayout::OnePlusFive: return QStringLiteral("1+5");
    case WallLayout::OnePlusSeven: return QStringLiteral("1+7");
  }
  return QStringLiteral("1");
}

std::optional<WallLayout> layoutFromStoredName(const QString& name) {
  for (WallLayout l : allLayouts())
    if (storedLayoutName(l) == name) return l;
  return std::nullopt;
}

std::optional<TileFrames> tileFrames(WallLayout layout, int slot, float W, float H) {
  switch (layout) {
    // The first three keep the frames they always had (the tiles' borders overlap by a point
    // here and there; settings and screenshots of older versions rely on them).
    case WallLayout::One: {
      if (slot != 1) return std::nullopt;
      return TileFrames{QRectF(-3.0f, -3.0f, W, H), QRectF(10.0f, 12.0f, W - 15.0f, H - 15.0f)};
    }
    case WallLayout::Four: {
      if (slot < 1 || slot > 4) return std::nullopt;
      const float tw = W * 0.5f - 4.0f;
      const float th = H * 0.5f - 4.0f;
      const float x = (slot == 1 || slot == 3) ? 4.0f : tw + 2.0f;
      const float y = (slot <= 2) ? th + 4.0f : 5.0f;
      return TileFrames{QRectF(x, y, tw, th), QRectF(2.0f, 2.0f, tw - 5.0f, th - 5.0f)};
    }
    case WallLayout::Nine: {
      if (slot < 1 || slot > 9) return std::nullopt;
      const float tw = W / 3.0f - 2.0f;
      const float th = H / 3.0f - 1.0f;
      const int c = (slot - 1) % 3;
      const int r = (slot - 1) / 3;
      const float xs[3] = {4.0f, tw + 2.0f, 2.0f * tw};
      const float ys[3] = {2.0f * th, th + 2.0f, 4.0f};
      return TileFrames{QRectF(xs[c], ys[r], tw, th), QRectF(2.0f, 2.0f, tw - 5.0f, th - 5.0f)};
    }
    default: break;
  }
  // The others share out the box in equal cells with a gap of four points between tiles and
  // two at the box's edge, so that the layout fills the box whatever its shape.
  const Grid& g = gridOf(layout);
  if (slot < 1 || slot > int(g.cells.size())) return std::nullopt;
  const Cell& cell = g.cells[size_t(slot - 1)];
  const float cw = W / float(g.columns);
  const float ch = H / float(g.rows);
  const float w = float(cell.span) * cw - 4.0f;
  const float h = float(cell.span) * ch - 4.0f;
  const float x = float(cell.column) * cw + 2.0f;
  const float y = float(g.rows - cell.row - cell.span) * ch + 2.0f;
  return TileFrames{QRectF(x, y, w, h), QRectF(2.0f, 2.0f, w - 5.0f, h - 5.0f)};
}

int neighbourTile(WallLayout layout, int position, TileStep step) {
  const Grid& g = gridOf(layout);
  if (position < 1 || position > int(g.cells.size())) return 1;
  const Cell& from = g.cells[size_t(position - 1)];
  // Of the tiles beyond the edge in that direction and beside it, the nearest one; of those,
  // the one nearest to the starting tile's top (left) side.
  const bool sideways = step == TileStep::Left || step == TileStep::Right;
  const bool forward = step == TileStep::Right || step == TileStep::Down;
  const auto along = [sideways](const Cell& c) { return sideways ? c.column : c.row; };
  const auto across = [sideways](const Cell& c) { return sideways ? c.row : c.column; };
  int best = position, bestDistance = 0, bestOffset = 0;
  for (size_t i = 0; i < g.cells.size(); ++i) {
    const Cell& to = g.cells[i];
    const int distance = forward ? along(to) - (along(from) + from.span) : along(from) - (along(to) + to.span);
    if (distance < 0 || !overlap(across(to), to.span, across(from), from.span)) continue;
    const int offset = std::abs(across(to) - across(from));
    if (best == position || distance < bestDistance || (distance == bestDistance && offset < bestOffset)) {
      best = int(i) + 1;
      bestDistance = distance;
      bestOffset = offset;
    }
  }
  return best;
}

QRectF flippedInto(const QRectF& frame, float parentHeight) {
  // In a parent 100 high, a frame at y 10 with height 30 gets its top at 60.
  return QRectF(frame.x(), double(parentHeight) - (frame.y() + frame.height()), frame.width(),
                frame.height());
}

}  // namespace gw
