#pragma once
// The modal alert the forms use to refuse input: one fixed sentence, the default button. It
// is opened without a nested event loop (QMessageBox::open), so nothing waits on it; it deletes
// itself when dismissed.
#include <QString>

class QMessageBox;
class QWidget;

namespace gw {

// Window title, message text and informative text as given; returns the open alert.
QMessageBox* openAlert(QWidget* parent, const QString& title, const QString& message,
                       const QString& informative = {});

// The product name, or "" when Config.txt gives none: the usual alert title.
QString alertTitle();

}  // namespace gw
