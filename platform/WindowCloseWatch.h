#pragma once
// Posts WindowWillCloseNotification, with the window as the sender object, whenever the
// watched window is about to close (title bar, Escape on a dialog, close()).
#include <QObject>

class QWidget;

namespace gw {

class WindowCloseWatch : public QObject {
  Q_OBJECT
 public:
  explicit WindowCloseWatch(QWidget* window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace gw
