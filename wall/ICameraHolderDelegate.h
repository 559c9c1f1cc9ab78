#pragma once

namespace gw {

// What a placeholder asks its slot before it draws the frame around the tile.
class ICameraHolderDelegate {
 public:
  virtual ~ICameraHolderDelegate() = default;
  virtual bool isCameraSelected() const = 0;
  virtual bool isCameraRecording() const = 0;
  // Recording was asked for and does not work (drawn unlike a recording).
  virtual bool isCameraRecordingFailed() const { return false; }
};

}  // namespace gw
