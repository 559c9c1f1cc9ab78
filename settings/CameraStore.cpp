#include "settings/CameraStore.h"

#include "settings/Common.h"
#include "settings/StreamAddress.h"

#include <algorithm>

namespace gw {

namespace {

// The record's text fields and the settings store's per-slot operations that keep them. A new
// field is one line here and one in DataObject.
struct TextField {
  QString (*read)(int slot);
  void (*write)(int slot, const QString& value);
  const QString& (DataObject::*get)() const;
  void (DataObject::*set)(const QString& value);
};

const TextField kFields[] = {
    {&Common::getNameCamForIndex, &Common::setNameForCamIndex, &DataObject::camName, &DataObject::setCamName},
    {&Common::getURLForCamIndex, &Common::setURLFoeCamIndex, &DataObject::camhost, &DataObject::setCamhost},
    {&Common::getPortForCamIndex, &Common::setPortForCamIndex, &DataObject::camPort, &DataObject::setCamPort},
    {&Common::getUserNameForCamIndex, &Common::setUserNameForCamIndex, &DataObject::camUserName,
     &DataObject::setCamUserName},
    {&Common::getModelNameForCamIndex, &Common::setModelNameForCamIndex, &DataObject::modelName,
     &DataObject::setModelName},
    {&Common::getLocNameForCamIndex, &Common::setLocNameForCamIndex, &DataObject::locationName,
     &DataObject::setLocationName},
    {&Common::getMacAddressForCamIndex, &Common::setMacAddressForCamIndex, &DataObject::macaddr,
     &DataObject::setMacaddr},
    {&Common::getImageNameForCamIndex, &Common::setImageNameForCamIndex, &DataObject::imageName,
     &DataObject::setImageName},
    {&Common::getStreamURLForCamIndex, &Common::setStreamURLForCamIndex, &DataObject::streamURL,
     &DataObject::setStreamURL},
    {&Common::getSubStreamURLForCamIndex, &Common::setSubStreamURLForCamIndex, &DataObject::subStreamURL,
     &DataObject::setSubStreamURL},
    {&Common::getWallStreamForCamIndex, &Common::setWallStreamForCamIndex, &DataObject::wallStream,
     &DataObject::setWallStream},
    {&Common::getOnvifURLForCamIndex, &Common::setOnvifURLForCamIndex, &DataObject::onvifURL,
     &DataObject::setOnvifURL},
    {&Common::getMotionSourceForCamIndex, &Common::setMotionSourceForCamIndex, &DataObject::motionSource,
     &DataObject::setMotionSource},
    {&Common::getMotionSensitivityForCamIndex, &Common::setMotionSensitivityForCamIndex,
     &DataObject::motionSensitivity, &DataObject::setMotionSensitivity},
    {&Common::getMotionMaskForCamIndex, &Common::setMotionMaskForCamIndex, &DataObject::motionMask,
     &DataObject::setMotionMask},
};

}  // namespace

DataObject CameraStore::load(int slot) {
  DataObject camera;
  camera.setDisplayPosition(slot);
  if (!holdsSlot(slot)) return camera;
  for (const TextField& f : kFields) (camera.*f.set)(f.read(slot));
  camera.setCamPassword(Common::getPasswordForCamIndex(slot));
  return camera;
}

QList<DataObject> CameraStore::loadCameras(int lastSlot) {
  QList<DataObject> cameras;
  // A lastSlot of 50 stops at 36; a negative one gives an empty list.
  for (int slot = kFirstSlot; slot <= std::min(lastSlot, kLastSlot); ++slot) {
    // Tested before load, so no password is looked up for an empty slot.
    if (Common::getNameCamForIndex(slot).isEmpty()) continue;
    cameras.append(load(slot));
  }
  return cameras;
}

void CameraStore::save(int slot, const DataObject& camera) {
  if (!holdsSlot(slot)) return;
  write(slot, camera);
  emit events().slotWritten(slot);
}

namespace {

// Credentials written into the record's stream addresses become its user name and password (the
// main stream's first: both streams are opened with one log-in), so that the password field
// written last does not undo them, and the addresses are stored without them.
DataObject withCredentialsTakenOut(DataObject camera) {
  const StreamAddress main = credentialsInAddress(camera.streamURL());
  const StreamAddress sub = credentialsInAddress(camera.subStreamURL());
  const StreamAddress& from = main.userName.isEmpty() && main.password.isEmpty() ? sub : main;
  if (!from.userName.isEmpty()) camera.setCamUserName(from.userName);
  if (!from.password.isEmpty()) camera.setCamPassword(from.password);
  camera.setStreamURL(main.url);
  camera.setSubStreamURL(sub.url);
  return camera;
}

}  // namespace

void CameraStore::write(int slot, const DataObject& given) {
  const DataObject camera = withCredentialsTakenOut(given);
  for (const TextField& f : kFields) {
    const QString& value = (camera.*f.get)();
    if (value.isEmpty() && f.read(slot).isEmpty()) continue;  // absent stays absent
    f.write(slot, value);
  }
  Common::setPasswordForCamIndex(slot, camera.camPassword());
}

void CameraStore::clear(int slot) {
  if (!holdsSlot(slot)) return;
  Common::removeCameraKeys(slot);
  emit events().slotWritten(slot);
}

void CameraStore::move(int from, int to, const DataObject& camera) {
  if (from == to || !holdsSlot(from)) {
    save(to, camera);
    return;
  }
  // Tested before the removal, so a bad target leaves the camera in its old slot.
  if (!holdsSlot(to)) return;
  Common::removeCameraKeys(from);
  write(to, camera);
  // write emits nothing itself, so listeners get this one signal once both slots are final.
  emit events().cameraMoved(from, to);
}

CameraStoreEvents& CameraStore::events() {
  static CameraStoreEvents* const events = new CameraStoreEvents;  // lives until the process ends, like its listeners
  return *events;
}

}  // namespace gw
