/*
 * Answers the slot's state questions from its camera view; a slot without a view answers false to
 * each.
 */
#include "wall/CameraDescriptor.h"

#include "wall/CameraPlaceholderView.h"
#include "wall/QTPlayerViewSubclass.h"

namespace gw {

void CameraDescriptor::refreshHolder() {
  if (placeHolder_) placeHolder_->update();
}

bool CameraDescriptor::isCameraSelected() const { return camera_ && camera_->isSelected(); }

bool CameraDescriptor::isCameraRecording() const {
  // The failure text separates this state from the failed one, so the two are never true together.
  return camera_ && camera_->isRecordingCam() && camera_->recordingFailure().isEmpty();
}

bool CameraDescriptor::isCameraRecordingFailed() const {
  return camera_ && camera_->isRecordingCam() && !camera_->recordingFailure().isEmpty();
}

}  // namespace gw
