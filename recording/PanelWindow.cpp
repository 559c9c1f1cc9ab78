#include "recording/PanelWindow.h"

#include "platform/WindowCloseWatch.h"

#include <QCloseEvent>

namespace gw {

PanelWindow::PanelWindow(QWidget* parent) : QDialog(parent) { new WindowCloseWatch(this); }

void PanelWindow::reject() { close(); }

void PanelWindow::closeEvent(QCloseEvent* event) { event->accept(); }

}  // namespace gw
