/*
 * Gathers the tiles shown in the box and sorts them by wall position, the order in which a screen
 * reader steps through them.
 */
#include "wall/TileBox.h"

#include "wall/QTPlayerViewSubclass.h"
#include "wall/TileAccessibility.h"

#include <algorithm>

namespace gw {

TileBox::TileBox(QWidget* parent) : QFrame(parent) { installTileAccessibility(); }

QList<QTPlayerViewSubclass*> TileBox::shownTiles() const {
  QList<QTPlayerViewSubclass*> tiles;
  for (QWidget* holder : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    // isHidden() looks at the widget's own state, not at whether its window is on screen.
    if (holder->isHidden()) continue;
    for (auto* tile : holder->findChildren<QTPlayerViewSubclass*>(QString(), Qt::FindDirectChildrenOnly))
      if (!tile->isHidden()) tiles << tile;
  }
  std::sort(tiles.begin(), tiles.end(), [](auto* a, auto* b) { return a->tilePosition() < b->tilePosition(); });
  return tiles;
}

}  // namespace gw
