/*
 * Runs a self-renewing timer that swaps waiting cameras into the arrangement's tiles. A tick
 * either waits out the rest of a period since the last touch or calls advance, then schedules the
 * next tick. Switching the tour, or changing its period or scheduler while it is on, raises a
 * generation number that turns ticks already waiting into no-ops.
 */
#include "wall/CameraTour.h"

#include "settings/WallSession.h"
#include "wall/WallArrangement.h"

#include <algorithm>

namespace gw {

CameraTour::CameraTour(WallArrangement& arrangement, Facts facts, QString wall)
    : arrangement_(arrangement), facts_(std::move(facts)), wall_(std::move(wall)) {
  const WallSession::Tour stored = WallSession::tour(wall_);
  seconds_ = stored.seconds;
  on_ = stored.on;
  if (on_) schedule(std::chrono::seconds(seconds_));
}

void CameraTour::setScheduler(Scheduler* scheduler) {
  scheduler_ = scheduler ? scheduler : &Scheduler::mainLoop();
  if (!on_) return;
  ++generation_;
  touched_ = scheduler_->now();
  schedule(std::chrono::seconds(seconds_));
}

void CameraTour::setOn(bool on) {
  if (on == on_) return;
  on_ = on;
  ++generation_;
  save();
  if (on_) {
    touched_ = scheduler_->now();
    schedule(std::chrono::seconds(seconds_));
  }
}

void CameraTour::setSeconds(int seconds) {
  seconds_ = std::clamp(seconds, WallSession::Tour::kShortest, WallSession::Tour::kLongest);
  save();
  if (!on_) return;
  ++generation_;
  schedule(std::chrono::seconds(seconds_));
}

void CameraTour::userInteracted() { touched_ = scheduler_->now(); }

void CameraTour::schedule(std::chrono::milliseconds delay) {
  const unsigned generation = generation_;
  scheduler_->after(delay, this, [this, generation] { tick(generation); });
}

void CameraTour::tick(unsigned generation) {
  if (generation != generation_ || !on_) return;
  const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::seconds(seconds_));
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(scheduler_->now() - touched_);
  if (since < period) {
    // With a 10 second period and a touch 4 seconds ago, the next tick comes in 6 seconds.
    schedule(period - since);  // touched meanwhile: a whole period from that touch
    return;
  }
  advance();
  // Scheduled even when advance changed nothing, so the tour picks up cameras added later.
  schedule(period);
}

bool CameraTour::advance() {
  // Tiles that keep their cameras, and the cameras that go round the others.
  std::vector<int> freePositions;
  for (int p = 1; p <= arrangement_.shownTiles(); ++p)
    if (!facts_.stays(arrangement_.slotAt(p))) freePositions.push_back(p);
  std::vector<int> going;
  // A camera that stays but is off the wall still goes round, so it can reach a tile.
  for (int slot : facts_.cameras())
    if (!(arrangement_.isShown(slot) && facts_.stays(slot))) going.push_back(slot);
  if (freePositions.empty() || going.size() <= freePositions.size()) return false;
  std::vector<int> order = arrangement_.order();
  // Swapping only exchanges two places, so no slot is lost or doubled; the displaced camera goes
  // where the new one was.
  const auto swapInto = [&order](int slot, int position) {
    const auto from = std::find(order.begin(), order.end(), slot);
    std::iter_swap(from, order.begin() + (position - 1));
  };
  // On from the camera the last of those tiles shows now, so the cameras go round in list order
  // whatever the user placed meanwhile.
  const auto last = std::find(going.begin(), going.end(), arrangement_.slotAt(freePositions.back()));
  // With cameras 1 to 5 and two free tiles showing 1 and 2, this step starts at index 2 and places
  // 3 and 4; the one after places 5, then wraps to 1.
  next_ = last != going.end() ? size_t(last - going.begin()) + 1 : next_;
  next_ %= going.size();
  for (int position : freePositions) {
    swapInto(going[next_], position);
    next_ = (next_ + 1) % going.size();
  }
  arrangement_.setOrder(order);
  emit advanced();
  return true;
}

void CameraTour::save() const { WallSession::setTour({.on = on_, .seconds = seconds_}, wall_); }

}  // namespace gw
