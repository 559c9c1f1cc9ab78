#pragma once
// The camera tour of one wall: every so many seconds the next cameras of the camera list take
// the wall's tiles, so that a wall of a few tiles shows more cameras in turn. A tile whose
// camera is recording or has its alarm on keeps it (the user wants to see that one); the others
// take the next cameras in slot order, going round. While the user works on the wall (a click,
// a key, a camera moved) the tour waits: the next change comes a whole period after the last
// such touch. The on/off state and the period are remembered per wall.
//
// Main thread only. The waiting goes through the Scheduler handed in, so tests move its clock.
#include "platform/Scheduler.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace gw {

class WallArrangement;

class CameraTour : public QObject {
  Q_OBJECT
 public:
  struct Facts {
    std::function<std::vector<int>()> cameras;  // the slots holding a camera, in the list's order
    std::function<bool(int slot)> stays;        // the slot's camera keeps its tile
  };
  // `wall` names the wall in the settings store (empty: the first wall).
  CameraTour(WallArrangement& arrangement, Facts facts, QString wall = {});

  // The waiting goes on with this one (the main loop unless a test gives another).
  void setScheduler(Scheduler* scheduler);

  bool isOn() const { return on_; }
  void setOn(bool on);
  int seconds() const { return seconds_; }
  // Kept within 5 to 300 seconds; the period running now starts again.
  void setSeconds(int seconds);

  // The user touched the wall: the next change waits a whole period from now.
  void userInteracted();

  // The next cameras onto the tiles now; false when there is nothing to change (every camera is
  // on a tile already, or every tile keeps its camera).
  bool advance();

 signals:
  void advanced();

 private:
  void schedule(std::chrono::milliseconds delay);
  void tick(unsigned generation);
  void save() const;

  WallArrangement& arrangement_;
  const Facts facts_;
  const QString wall_;
  Scheduler* scheduler_ = &Scheduler::mainLoop();
  bool on_ = false;
  int seconds_ = 10;
  size_t next_ = 0;           // where in the camera list the next step begins, when the tiles do not say
  unsigned generation_ = 0;   // a waiting call of an older period does nothing
  Scheduler::Clock::time_point touched_{};
};

}  // namespace gw
