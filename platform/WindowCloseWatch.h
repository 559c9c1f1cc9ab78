#pragma once
// Tells, by its signal windowWillClose, whenever the watched window is about to close (title
// bar, Escape on a dialog, close()). The window's owner connects to it: only that window's
// closing reaches it.
#include <QObject>

class QWidget;

namespace gw {

class WindowCloseWatch : public QObject {
  Q_OBJECT
 public:
  // The watch is a child of `window` and goes with it.
  explicit WindowCloseWatch(QWidget* window);

 signals:
  void windowWillClose();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace gw
