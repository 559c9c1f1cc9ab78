#include "recording/PanelWindow.h"

#include "platform/NotificationCenter.h"

#include <QCloseEvent>

namespace gw {

void PanelWindow::reject() { close(); }

void PanelWindow::closeEvent(QCloseEvent* event) {
  // A hidden panel is not closing (the application closing all windows, say).
  if (isVisible()) NotificationCenter::defaultCenter().post(WindowWillCloseNotification, this);
  event->accept();
}

}  // namespace gw
