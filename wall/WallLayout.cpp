#include "wall/WallLayout.h"

namespace gw {

std::optional<TileFrames> tileFrames(WallLayout layout, int slot, float W, float H) {
  switch (layout) {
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
  }
  return std::nullopt;
}

int neighbourTile(WallLayout layout, int slot, TileStep step) {
  const int columns = layout == WallLayout::One ? 1 : layout == WallLayout::Four ? 2 : 3;
  if (slot < 1 || slot > columns * columns) return 1;
  const int row = (slot - 1) / columns, column = (slot - 1) % columns;
  int r = row, c = column;
  switch (step) {
    case TileStep::Left: c = column - 1; break;
    case TileStep::Right: c = column + 1; break;
    case TileStep::Up: r = row - 1; break;
    case TileStep::Down: r = row + 1; break;
  }
  if (r < 0 || r >= columns || c < 0 || c >= columns) return slot;
  return r * columns + c + 1;
}

QRectF flippedInto(const QRectF& frame, float parentHeight) {
  return QRectF(frame.x(), double(parentHeight) - (frame.y() + frame.height()), frame.width(),
                frame.height());
}

}  // namespace gw
