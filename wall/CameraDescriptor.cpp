/*
 * Answers what a slot's placeholder frame and tooltip need by asking the slot's tile each time, so
 * selection, recording and failure are not copied here. Without a tile, the state queries are
 * false and the tooltip text holds just slot and name.
 */
#include "wall/CameraDescriptor.h"

#include "media/Movie.h"

#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"

#include <QCoreApplication>

namespace gw {

void CameraDescriptor::setCameraName(const QString& n) {
  cameraName_ = n;
  if (camera_) camera_->setCameraName(n);
}

void CameraDescriptor::refreshHolder() {
  if (placeHolder_) placeHolder_->update();
}

bool CameraDescriptor::isCameraSelected() const { return camera_ && camera_->isSelected(); }

// Shares the recording flag with isCameraRecordingFailed; the failure text decides between them,
// so at most one of the two is true.
bool CameraDescriptor::isCameraRecording() const {
  return camera_ && camera_->isRecordingCam() && camera_->recordingFailure().isEmpty();
}

bool CameraDescriptor::isCameraRecordingFailed() const {
  return camera_ && camera_->isRecordingCam() && !camera_->recordingFailure().isEmpty();
}

QString tileToolTip(int slot, const CameraDescriptor& d) {
  QString tip =
      QCoreApplication::translate("gw::CamsViewController", "%1: %2 — click to select, double-click for full screen")
          .arg(slot)
          .arg(d.cameraName());
  const QTPlayerViewSubclass* view = d.camera();
  if (view && !view->streamText().isEmpty()) tip += QLatin1Char('\n') + view->streamText();
  if (view && view->movie() && view->movie()->soundOnly())
    tip += QLatin1Char('\n') + QCoreApplication::translate("gw::MovieView", "Sound only");
  if (view && !view->recordingFailure().isEmpty())
    tip += QLatin1Char('\n') +
           QCoreApplication::translate("gw::WallRecording", "Recording failed: %1").arg(view->recordingFailure());
  if (view && view->isAlarmCam() && !view->alarmNotice().isEmpty()) tip += QLatin1Char('\n') + view->alarmNotice();
  return tip;
}

// The text is a snapshot: call this again after the name, stream, recording failure or alarm
// notice changes, as setCameraName does not.
void showTileToolTip(int slot, CameraDescriptor& d) {
  if (d.camera()) d.camera()->setToolTip(tileToolTip(slot, d));
}

}  // namespace gw
