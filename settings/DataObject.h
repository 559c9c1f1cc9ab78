#pragma once
// One camera: the record the camera list, the camera manager, the per-camera panel and the
// camera search all hold, and that CameraStore loads from and saves to a slot. A plain value
// record: a new one has every text empty and position 0; nothing is validated here.
#include <QString>

#include <cstdint>

namespace gw {

// The stored wall stream ("WallStreamCam" + n) of a camera whose small tiles show its main stream.
inline const QString kWallShowsMain = QStringLiteral("main");

class DataObject {
 public:
#define GW_FIELD(Type, name, Setter) \
  const Type& name() const { return name##_; } \
  void Setter(const Type& value) { name##_ = value; }
  GW_FIELD(QString, camName, setCamName)
  GW_FIELD(QString, camhost, setCamhost)  // host name or IP address
  GW_FIELD(QString, camPort, setCamPort)  // HTTP port, decimal text as stored
  GW_FIELD(QString, camUserName, setCamUserName)
  GW_FIELD(QString, camPassword, setCamPassword)  // kept in the credential store, never the file
  GW_FIELD(int32_t, displayPosition, setDisplayPosition)  // the slot; 1 to kWallSlots (16) are on the wall
  GW_FIELD(QString, macaddr, setMacaddr)
  GW_FIELD(QString, modelName, setModelName)  // e.g. "KELVO:ONYX"; picks the picture
  GW_FIELD(QString, locationName, setLocationName)
  GW_FIELD(QString, imageName, setImageName)  // picture name without extension
  // A full stream address without credentials ("rtsp://relay:8554/frontdoor"); empty: the
  // camera's default path on its host and port.
  GW_FIELD(QString, streamURL, setStreamURL)
  // The camera's sub stream, the same way (its credentials are the camera's); empty: one stream.
  GW_FIELD(QString, subStreamURL, setSubStreamURL)
  // "main" when the wall's small tiles show the main stream too; empty: the sub stream.
  GW_FIELD(QString, wallStream, setWallStream)
  // The camera's ONVIF device service address, without credentials; empty: none known.
  GW_FIELD(QString, onvifURL, setOnvifURL)
  // The motion alarm's settings as stored (settings/MotionSettings.h reads them).
  GW_FIELD(QString, motionSource, setMotionSource)
  GW_FIELD(QString, motionSensitivity, setMotionSensitivity)
  GW_FIELD(QString, motionMask, setMotionMask)
#undef GW_FIELD

  bool operator==(const DataObject&) const = default;

 private:
  QString camName_, camhost_, camPort_, camUserName_, camPassword_;
  int32_t displayPosition_ = 0;
  QString macaddr_, modelName_, locationName_, imageName_, streamURL_, subStreamURL_, wallStream_;
  QString onvifURL_, motionSource_, motionSensitivity_, motionMask_;
};

inline bool wallShowsMain(const DataObject& camera) { return camera.wallStream() == kWallShowsMain; }

}  // namespace gw
