#pragma once
// One camera as the search window finds it and as the camera list keeps it per row.
#include <QMetaType>
#include <QString>

namespace gw {

struct SearchCameraObject {
  QString sysname;   // camera name
  QString ipaddr;    // host
  int httpport = 0;  // HTTP port
  QString userName;
  QString passwd;
  QString model;
  QString location;
  QString macaddr;
  QString imageName;  // picture name without extension
  int camPosition = 0;  // slot in the settings store
};

}  // namespace gw

Q_DECLARE_METATYPE(gw::SearchCameraObject)
