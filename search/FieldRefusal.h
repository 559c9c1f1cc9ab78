#pragma once
// How the forms that add and edit cameras (Add Manually, the camera manager's Stored Cameras
// page) refuse a field: one alert that names what is missing or wrong, and the focus on that
// field once the alert is dismissed, so that the user types straight into it. The sentences
// both forms share are here. Main thread only.
#include <QString>

class QLineEdit;
class QMessageBox;
class QWidget;

namespace gw {

// Opens the alert over `field`'s window (plain text: the user's own text may be quoted in it);
// `field` gets the focus when it goes.
QMessageBox* refuseField(QWidget* field, const QString& why);

QString cameraNameMissing();
QString httpPortMissing();

// A camera takes a user name and a password together, or neither: the field of the pair that is
// missing, with the sentence, or null when both or neither are filled.
QLineEdit* credentialsRefusal(QLineEdit* userName, QLineEdit* password, QString& why);

}  // namespace gw
