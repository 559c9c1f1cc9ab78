#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a closed terminal, `kill`) end the program the way
// Quit does: the handler only writes the signal's number into a socket pair; the main loop
// reads it there and calls the function given here, outside the signal handler.
//
// After the first of these signals the default action is restored, so a second one ends the
// program at once (its children still get their parent-death signal, see ChildLifetime.h).
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace gw {

class QuitSignals : public QObject {
  Q_OBJECT
 public:
  // Main thread, once, after the application object exists. `onSignal` gets the number.
  explicit QuitSignals(std::function<void(int)> onSignal, QObject* parent = nullptr);
  ~QuitSignals() override;

 private:
  void readSignal();

  std::function<void(int)> onSignal_;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace gw
