#include "wall/CameraDescriptor.h"

#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QCoreApplication>

namespace gw {

void CameraDescriptor::refreshHolder() {
  if (placeHolder_) placeHolder_->update();
}

bool CameraDescriptor::isCameraSelected() const { return camera_ && camera_->isSelected(); }

bool CameraDescriptor::isCameraRecording() const {
  return camera_ && camera_->isRecordingCam() && camera_->recordingFailure().isEmpty();
}

bool CameraDescriptor::isCameraRecordingFailed() const {
  return camera_ && camera_->isRecordingCam() && !camera_->recordingFailure().isEmpty();
}

QString tileToolTip(int slot, const QString& cameraName, const QString& stream) {
  const QString tip = QCoreApplication::translate("gw::CamsViewController", "%1: %2 — click to select, double-click for full screen")
                          .arg(slot)
                          .arg(cameraName);
  return stream.isEmpty() ? tip : tip + QStringLiteral("\n") + stream;
}

}  // namespace gw
