#pragma once
// The alert a form opened (they open without a nested event loop), read and dismissed.
#include <QAbstractButton>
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

// Answers the open question with the button of that text; returns its message text ("" when no
// question is open, and then nothing is clicked).
inline QString answerQuestion(const QString& button, QString* informative = nullptr) {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (!box || !box->isVisible()) continue;
    for (QAbstractButton* b : box->buttons()) {
      if (b->text() != button) continue;
      const QString text = box->text();
      if (informative) *informative = box->informativeText();
      b->click();
      QApplication::processEvents();
      return text;
    }
  }
  return {};
}
