#pragma once
// One stored camera, as the camera list and the camera manager hold it. A plain value record:
// a new one has every text empty and position 0; nothing is validated here.
#include <QString>

#include <cstdint>

namespace gw {

class DataObject {
 public:
#define GW_FIELD(Type, name, Setter) \
  const Type& name() const { return name##_; } \
  void Setter(const Type& value) { name##_ = value; }
  GW_FIELD(QString, camName, setCamName)
  GW_FIELD(QString, camhost, setCamhost)
  GW_FIELD(QString, camPort, setCamPort)
  GW_FIELD(QString, camUserName, setCamUserName)
  GW_FIELD(QString, camPassword, setCamPassword)
  GW_FIELD(int32_t, displayPosition, setDisplayPosition)
  GW_FIELD(QString, macaddr, setMacaddr)
  GW_FIELD(QString, modelName, setModelName)
  GW_FIELD(QString, locationName, setLocationName)
  GW_FIELD(QString, imageName, setImageName)
#undef GW_FIELD

 private:
  QString camName_, camhost_, camPort_, camUserName_, camPassword_;
  int32_t displayPosition_ = 0;
  QString macaddr_, modelName_, locationName_, imageName_;
};

}  // namespace gw
