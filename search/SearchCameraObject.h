#pragma once
// One camera as the search window finds it and as the camera list keeps it per row. A plain
// record: every field keeps the value it was given.
#include <QMetaType>
#include <QString>

namespace gw {

struct SearchCameraObject {
  int httpport = 0;    // HTTP port
  QString local_addr;  // not set by the search window
  QString ipaddr;      // host: the IP address text, or what the user typed
  QString macaddr;     // MAC address text as the camera sent it
  QString model;       // model identifier, e.g. "KELVO:ONYX"
  QString sysname;     // camera name
  QString location;
  QString userName;
  QString passwd;
  QString imageName;    // picture name without extension
  int camPosition = 0;  // slot in the settings store; not set by the search window
  QString protocol;      // how the camera answered the search: "NDCP", "ONVIF" or "NDCP, ONVIF"
  QString onvifService;  // the camera's ONVIF device service address, when it answered ONVIF
  QString streamURL;     // the full stream address chosen (no credentials); "": the default path
};

}  // namespace gw

Q_DECLARE_METATYPE(gw::SearchCameraObject)
