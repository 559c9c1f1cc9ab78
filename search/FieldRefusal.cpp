#include "search/FieldRefusal.h"

#include "search/Alert.h"
#include "settings/StreamAddress.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>

namespace gw {

namespace {

struct FieldRefusal {
  Q_DECLARE_TR_FUNCTIONS(gw::FieldRefusal)
};

}  // namespace

QMessageBox* refuseField(QWidget* field, const QString& why) {
  QMessageBox* alert = openAlert(field->window(), alertTitle(), why);
  alert->setTextFormat(Qt::PlainText);
  QObject::connect(alert, &QMessageBox::finished, field, [field] { field->setFocus(Qt::OtherFocusReason); });
  return alert;
}

QString cameraNameMissing() { return FieldRefusal::tr("Please enter a name for the camera."); }

QString httpPortMissing() { return FieldRefusal::tr("Please enter the camera's HTTP port (80 for most cameras)."); }

QLineEdit* credentialsRefusal(QLineEdit* userName, QLineEdit* password, QString& why) {
  if (!userName->text().isEmpty() && password->text().isEmpty()) {
    why = FieldRefusal::tr("Please enter the password for the user name \u201c%1\u201d.").arg(userName->text());
    return password;
  }
  if (userName->text().isEmpty() && !password->text().isEmpty()) {
    why = FieldRefusal::tr("Please enter the user name that goes with the password.");
    return userName;
  }
  return nullptr;
}

void moveCredentialsToFields(QLineEdit* address, QLineEdit* userName, std::initializer_list<QLineEdit*> passwords) {
  const StreamAddress taken = credentialsInAddress(address->text().trimmed());
  if (taken.userName.isEmpty() && taken.password.isEmpty()) return;
  if (!taken.userName.isEmpty()) userName->setText(taken.userName);
  if (!taken.password.isEmpty())
    for (QLineEdit* password : passwords) password->setText(taken.password);
  address->setText(taken.url);
}

}  // namespace gw
