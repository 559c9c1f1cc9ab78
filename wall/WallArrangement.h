#pragma once
// One wall's layout and which camera slot each of its tile positions shows, remembered in the
// settings store under the wall's name (settings/WallSession.h) as they change. Every slot has
// a position (the order is a permutation of the slots 1 to kWallSlots): the layout shows the
// first tileCount positions, the rest wait off the wall. A camera placed on a position trades
// places with the one that was there, so a camera is never on two tiles of one wall.
//
// Main thread only; no window here.
#include "settings/WallSlots.h"
#include "wall/WallLayout.h"

#include <QObject>
#include <QString>

#include <array>
#include <vector>

namespace gw {

class WallArrangement : public QObject {
  Q_OBJECT
 public:
  // `wall` names the wall in the settings store (empty: the first wall); what it stored last
  // is taken up now.
  explicit WallArrangement(QString wall = {});

  WallLayout layout() const { return layout_; }
  void setLayout(WallLayout layout);
  int shownTiles() const { return tileCount(layout_); }

  // Positions and slots 1 to kWallSlots; 0 for a value out of range.
  int slotAt(int position) const;
  int positionOf(int slot) const;
  bool isShown(int slot) const { return positionOf(slot) >= 1 && positionOf(slot) <= shownTiles(); }
  // The slots the layout shows, position 1 first.
  std::vector<int> shownSlots() const;
  // The slot whose tile is the layout's big one (the one-tile layout's, a mixed layout's
  // first), or 0.
  int largeSlot() const { return isLargeTile(layout_, 1) ? slotAt(1) : 0; }

  // Puts `slot` on `position`; the slot that was there takes the place `slot` left. False (and
  // nothing changes) for a value out of range or a slot already there.
  bool place(int slot, int position);
  // The whole order at once (the tour): ignored unless a permutation of the slots.
  void setOrder(const std::vector<int>& order);
  std::vector<int> order() const { return {slotAt_.begin(), slotAt_.end()}; }

 signals:
  // The order changed (already remembered). A new layout is the wall's to lay out.
  void changed();

 private:
  void save();

  const QString wall_;
  WallLayout layout_ = WallLayout::One;
  std::array<int, kWallSlots> slotAt_{};
};

}  // namespace gw
