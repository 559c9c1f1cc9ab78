// Fuzzes the simulator's reading of what clients send its ONVIF side: any bytes as a SOAP
// request or a Probe, and as an HTTP Digest header, must be answered or refused without a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OnvifSoap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  gw::camsim::OnvifCamera camera;
  camera.endpoint = "urn:uuid:fuzz";
  camera.host = "192.0.2.11";
  camera.servicePort = 8654;
  camera.mainUri = "rtsp://192.0.2.11:8554/live_mpeg4.sdp";
  camera.subUri = camera.mainUri;
  const gw::camsim::SoapRequest request = gw::camsim::ParseSoapRequest(text);
  for (gw::camsim::OnvifAuth auth : {gw::camsim::OnvifAuth::UsernameToken, gw::camsim::OnvifAuth::None}) {
    gw::camsim::OnvifSettings settings;
    settings.auth = auth;
    (void)gw::camsim::AnswerSoap(camera, settings, request, 1797600000);
  }
  (void)gw::camsim::ProbeMatchFor(camera, request);
  (void)gw::camsim::DigestAuthorized(text, camera, "camsim-onvif", "POST");
  return 0;
}
