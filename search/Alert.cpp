/*
 * Opens a warning box with a single OK button and supplies the product name as its usual title.
 */
#include "search/Alert.h"

#include "settings/Common.h"

#include <QMessageBox>

namespace gw {

QMessageBox* openAlert(QWidget* parent, const QString& title, const QString& message, const QString& informative) {
  auto* alert = new QMessageBox(QMessageBox::Warning, title, message, QMessageBox::Ok, parent);
  alert->setObjectName(QStringLiteral("alert"));
  alert->setInformativeText(informative);
  // The returned pointer is dangling once the box is closed, so callers must not keep it.
  alert->setAttribute(Qt::WA_DeleteOnClose);
  alert->setAccessibleName(message);
  alert->open();
  return alert;
}

QString alertTitle() { return Common::getProductName().value_or(QString()); }

}  // namespace gw
