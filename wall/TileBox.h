#pragma once
// The wall's display box, in which the tiles are laid out. To a screen reader it is the list of
// the tiles the layout shows, in the order of their positions (wall/TileAccessibility.h).
#include <QFrame>

namespace gw {

class QTPlayerViewSubclass;

class TileBox : public QFrame {
  Q_OBJECT
 public:
  explicit TileBox(QWidget* parent = nullptr);
  // The tiles shown in the box now, by position (not the one that is full screen).
  QList<QTPlayerViewSubclass*> shownTiles() const;
};

}  // namespace gw
