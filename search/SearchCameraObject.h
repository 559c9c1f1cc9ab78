#pragma once
// One camera as the search window finds it: the camera record it would be added as, and what
// only the search knows about it.
#include "settings/DataObject.h"

#include <QString>

namespace gw {

struct SearchCameraObject {
  DataObject camera;     // as reported: name, host, HTTP port, model, location, MAC address
  QString protocol;      // how the camera answered the search: "NDCP", "ONVIF" or "NDCP, ONVIF"
  QString onvifService;  // the camera's ONVIF device service address, when it answered ONVIF
};

}  // namespace gw
