/*
 * Keeps the order of camera slots by position, beside the layout that decides how many leading
 * positions are shown. Both are read from WallSession at construction and written back when set. A
 * new order is saved before changed() is emitted, so a listener finds it already stored.
 */
#include "wall/WallArrangement.h"

#include "settings/WallSession.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace gw {

namespace {
bool isOrder(const std::vector<int>& order) {
  // With the size right, distinct numbers running from 1 to kWallSlots must be every slot once.
  // Checking the size first also keeps begin() and rbegin() off an empty set.
  if (order.size() != size_t(kWallSlots)) return false;
  const std::set<int> distinct(order.begin(), order.end());
  return distinct.size() == size_t(kWallSlots) && *distinct.begin() == 1 && *distinct.rbegin() == kWallSlots;
}
}  // namespace

WallArrangement::WallArrangement(QString wall)
    : wall_(std::move(wall)), layout_(layoutFromStoredName(WallSession::layoutName(wall_)).value_or(WallLayout::One)) {
  // The plain order 1, 2, 3 and so on stays in force unless the stored one is a full permutation.
  std::iota(slotAt_.begin(), slotAt_.end(), 1);
  const std::vector<int> stored = WallSession::arrangement(wall_);
  if (isOrder(stored)) std::copy(stored.begin(), stored.end(), slotAt_.begin());
}

void WallArrangement::setLayout(WallLayout layout) {
  WallSession::setLayoutName(storedLayoutName(layout), wall_);
  layout_ = layout;
}

int WallArrangement::slotAt(int position) const {
  return position >= 1 && position <= kWallSlots ? slotAt_[size_t(position - 1)] : 0;
}

int WallArrangement::positionOf(int slot) const {
  const auto at = std::find(slotAt_.begin(), slotAt_.end(), slot);
  return at == slotAt_.end() ? 0 : int(at - slotAt_.begin()) + 1;
}

std::vector<int> WallArrangement::shownSlots() const {
  return {slotAt_.begin(), slotAt_.begin() + shownTiles()};
}

bool WallArrangement::place(int slot, int position) {
  const int from = positionOf(slot);
  if (from == 0 || position < 1 || position > kWallSlots || from == position) return false;
  // Swapping keeps slotAt_ a permutation: from 1, 2, 3, 4, place(4, 2) gives 1, 4, 3, 2.
  std::swap(slotAt_[size_t(from - 1)], slotAt_[size_t(position - 1)]);
  save();
  emit changed();
  return true;
}

void WallArrangement::setOrder(const std::vector<int>& order) {
  if (!isOrder(order) || order == this->order()) return;
  std::copy(order.begin(), order.end(), slotAt_.begin());
  save();
  emit changed();
}

void WallArrangement::save() { WallSession::setArrangement(order(), wall_); }

}  // namespace gw
