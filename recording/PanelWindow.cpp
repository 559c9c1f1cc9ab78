/*
 * Funnels Escape into close(), since QDialog's own reject() would hide the panel without sending
 * it any close event.
 */
#include "recording/PanelWindow.h"

#include "platform/WindowCloseWatch.h"

#include <QCloseEvent>

namespace gw {

PanelWindow::PanelWindow(QWidget* parent) : QDialog(parent) {
  connect(new WindowCloseWatch(this), &WindowCloseWatch::windowWillClose, this, &PanelWindow::windowWillClose);
}

void PanelWindow::reject() { close(); }

void PanelWindow::closeEvent(QCloseEvent* event) { event->accept(); }

}  // namespace gw
