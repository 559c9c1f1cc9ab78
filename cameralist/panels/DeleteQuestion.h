#pragma once
// The question asked before a camera is deleted (the camera list's Remove, the camera manager's
// Delete): it names the camera and its wall position, and nothing is deleted unless the user
// chooses Delete. Cancel is the default, so Return or Escape keep the camera. Opened without a
// nested event loop (QMessageBox::open); it deletes itself when answered. Main thread only.
#include "settings/DataObject.h"

#include <functional>

class QMessageBox;
class QWidget;

namespace gw {

// Asks over `parent` whether to delete `camera`; `onDelete` runs once if the user chooses
// Delete, never when the question is cancelled or closed. Returns the open question.
QMessageBox* askToDeleteCamera(QWidget* parent, const DataObject& camera, std::function<void()> onDelete);

}  // namespace gw
