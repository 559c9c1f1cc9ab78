#pragma once
// The alert a form opened (they open without a nested event loop), read and dismissed.
#include <QApplication>
#include <QMessageBox>
#include <QString>

// The message text of the open alert ("" when none is open); the alert is closed.
inline QString takeAlert(QString* informative = nullptr) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    const QString text = box->text();
    if (informative) *informative = box->informativeText();
    box->done(0);
    QApplication::processEvents();
    return text;
  }
  return {};
}
