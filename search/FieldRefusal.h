#pragma once
// How the forms that add and edit cameras (Add Manually, the camera manager's Stored Cameras
// page) refuse a field: one alert that names what is missing or wrong, and the focus on that
// field once the alert is dismissed, so that the user types straight into it. The sentences
// both forms share are here, and how both take credentials out of a typed stream address.
// Main thread only.
#include <QString>

#include <initializer_list>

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

// A stream address typed with credentials in it ("rtsp://user:password@host/…",
// credentialsInAddress): the user name goes to `userName`, the password to each of `passwords`
// (a password and its confirmation), and `address` keeps the address without them, so the
// password is not left shown in the clear. Nothing changes for an address without any.
void moveCredentialsToFields(QLineEdit* address, QLineEdit* userName, std::initializer_list<QLineEdit*> passwords);

}  // namespace gw
