/*
 * Builds a message box with a Delete and a Cancel button, words it from the camera's name and
 * display position, and opens it without waiting. The function returns before the user has
 * answered, so the answer reaches the caller later, through the box's finished signal and the
 * callback kept in that connection.
 */
#include "cameralist/panels/DeleteQuestion.h"

#include "platform/DisplayText.h"
#include "search/Alert.h"
#include "settings/WallSlots.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace gw {

namespace {

struct DeleteQuestion {
  Q_DECLARE_TR_FUNCTIONS(gw::DeleteQuestion)
};

}  // namespace

QMessageBox* askToDeleteCamera(QWidget* parent, const DataObject& camera, std::function<void()> onDelete) {
  // The name may come from a camera: plain text, without control or direction-override characters.
  const QString name = displayText(camera.camName());
  const int position = camera.displayPosition();
  auto* box = new QMessageBox(QMessageBox::Question, alertTitle(), DeleteQuestion::tr("Delete the camera \u201c%1\u201d?").arg(name),
                              QMessageBox::NoButton, parent);
  box->setObjectName(QStringLiteral("deleteQuestion"));
  // Left to itself Qt guesses the format, and a name holding markup tags would be rendered instead
  // of shown as typed.
  box->setTextFormat(Qt::PlainText);
  box->setInformativeText(position >= 1 && position <= kWallSlots
                              ? DeleteQuestion::tr("It leaves the camera list and position %1 of the wall. Its recordings stay in "
                                   "the recording folder.")
                                    .arg(position)
                              : DeleteQuestion::tr("It leaves the camera list. Its recordings stay in the recording folder."));
  QPushButton* remove = box->addButton(DeleteQuestion::tr("Delete"), QMessageBox::DestructiveRole);
  remove->setToolTip(DeleteQuestion::tr("Delete this camera"));
  remove->setAccessibleName(DeleteQuestion::tr("Delete camera"));
  QPushButton* keep = box->addButton(DeleteQuestion::tr("Cancel"), QMessageBox::RejectRole);
  keep->setToolTip(DeleteQuestion::tr("Keep this camera"));
  keep->setAccessibleName(DeleteQuestion::tr("Keep camera"));
  box->setDefaultButton(keep);
  box->setEscapeButton(keep);
  box->setAccessibleName(box->text());
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The finished signal also comes after Cancel and Escape, so the clicked button decides. The
  // callback is moved into the connection, which lives as long as the box; whatever it captures
  // must still be valid when the answer comes.
  QObject::connect(box, &QMessageBox::finished, box, [box, remove, onDelete = std::move(onDelete)] {
    if (box->clickedButton() == remove) onDelete();
  });
  box->open();
  return box;
}

}  // namespace gw
