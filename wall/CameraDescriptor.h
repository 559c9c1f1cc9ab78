#pragma once
// Ties one wall slot together: its camera view and placeholder, its movie, its recording
// process, its motion client and its camera name. The wall owns one per wall slot.
#include "recording/Recorder.h"
#include "wall/ICameraHolderDelegate.h"

#include <QString>

#include <functional>
#include <memory>

class QProcess;

namespace gw {

class Movie;
class MotionDetectionClient;
class QTPlayerViewSubclass;
class CameraPlaceholderView;

class CameraDescriptor : public ICameraHolderDelegate {
 public:
  QTPlayerViewSubclass* camera() const { return camera_; }
  void setCamera(QTPlayerViewSubclass* v) { camera_ = v; }
  CameraPlaceholderView* placeHolder() const { return placeHolder_; }
  void setPlaceHolder(CameraPlaceholderView* v) { placeHolder_ = v; }
  const std::shared_ptr<Movie>& movie() const { return movie_; }
  void setMovie(std::shared_ptr<Movie> m) { movie_ = std::move(m); }
  // The slot's recordings; the wall makes it with the tiles.
  Recorder* recorder() const { return recorder_.get(); }
  void setRecorder(std::unique_ptr<Recorder> r) { recorder_ = std::move(r); }
  // What writes (or wrote) the slot's current or last recording, if any.
  std::shared_ptr<RecordingTask> task() const { return recorder_ ? recorder_->task() : nullptr; }
  const QString& cameraName() const { return cameraName_; }
  // The tile shows the name over its picture and tells a screen reader.
  void setCameraName(const QString& n);
  const std::shared_ptr<MotionDetectionClient>& mdClient() const { return mdClient_; }
  void setMdClient(std::shared_ptr<MotionDetectionClient> c) { mdClient_ = std::move(c); }

  // Marks the placeholder for redrawing (its frame follows the slot's flags).
  void refreshHolder();

  bool isCameraSelected() const override;
  bool isCameraRecording() const override;
  bool isCameraRecordingFailed() const override;

 private:
  // The views belong to the wall's window; they live as long as the process.
  QTPlayerViewSubclass* camera_ = nullptr;
  CameraPlaceholderView* placeHolder_ = nullptr;
  std::shared_ptr<Movie> movie_;
  std::unique_ptr<Recorder> recorder_;
  QString cameraName_;
  std::shared_ptr<MotionDetectionClient> mdClient_;
};

// How the wall's parts reach the descriptors: slot n (1 to kWallSlots) to its descriptor, or null (no such
// slot, or the tiles are not built yet: they are made when the wall's window loads).
using SlotTiles = std::function<CameraDescriptor*(int slot)>;

// The tooltip of slot n's tile: the camera's name, which of its streams it shows while it plays
// (QTPlayerViewSubclass::streamText), and why its recording or its motion alarm fails, while
// one does.
QString tileToolTip(int slot, const CameraDescriptor& d);
// Gives slot n's tile that tooltip.
void showTileToolTip(int slot, CameraDescriptor& d);

}  // namespace gw
