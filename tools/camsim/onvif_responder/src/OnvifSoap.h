// The simulator's ONVIF protocol logic without sockets: what one request gets as its answer.
#pragma once

#include <string>

#include "camsim/OnvifResponder.h"

namespace gw::camsim {

// What a request carried, read with GLib's markup parser (element names without prefixes).
struct SoapRequest {
  bool wellFormed = false;
  std::string action;  // local name of the Body's first element
  std::string messageId;
  std::string probeTypes;
  bool hasProbe = false;
  std::string user, password, passwordType, nonce, created;
  std::string profileToken;
};
SoapRequest ParseSoapRequest(const std::string& xml);

struct SoapAnswer {
  int status = 200;
  std::string body;
};

// The answer of camera `camera` to a SOAP request; `now` is the camera's clock (seconds since
// the epoch). UsernameToken checking when settings.auth asks for it.
SoapAnswer AnswerSoap(const OnvifCamera& camera, const OnvifSettings& settings, const SoapRequest& request,
                      long long now);

// A ProbeMatches for `camera`, or "" when the probe does not ask for a video transmitter.
std::string ProbeMatchFor(const OnvifCamera& camera, const SoapRequest& probe);

// The check of an HTTP Digest Authorization header value for a POST of `uri`.
bool DigestAuthorized(const std::string& header, const OnvifCamera& camera, const std::string& realm,
                      const std::string& method);

}  // namespace gw::camsim
