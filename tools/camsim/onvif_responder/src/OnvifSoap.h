// The simulator's ONVIF protocol logic without sockets: what one request gets as its answer.
#pragma once

#include <map>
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
  std::string terminationTime;  // CreatePullPointSubscription's InitialTerminationTime, Renew's TerminationTime
  std::string timeout;          // PullMessages' Timeout
};
SoapRequest ParseSoapRequest(const std::string& xml);

struct SoapAnswer {
  int status = 200;
  std::string body;
  // A pull with nothing to report yet: the responder holds it until motion comes for
  // `subscription` or `waitSeconds` have passed, then answers with PullAnswer.
  bool wait = false;
  int waitSeconds = 0;
  int subscription = 0;
};

// The pull-point subscriptions of one camera.
struct Subscription {
  long long expires = 0;     // the camera's clock, seconds
  int pendingMotions = 0;    // motion events not pulled yet
};
struct EventState {
  std::map<int, Subscription> subscriptions;
  int nextId = 1;
  int grantSeconds = 60;  // the longest termination time granted
  int renewals = 0;
  int created = 0;
  int pulls = 0;
  // Drops the subscriptions that ran out.
  void expire(long long now);
};

// An ISO 8601 duration as the event calls send them ("PT60S", "PT1M30S"); -1 when it is not one.
long long DurationSeconds(const std::string& text);

// The answer to a pull of `subscription` (its pending motion as messages, which are taken).
std::string PullAnswer(const OnvifCamera& camera, EventState& events, int subscription, long long now);

// The answer of camera `camera` to a SOAP request; `now` is the camera's clock (seconds since
// the epoch). UsernameToken checking when settings.auth asks for it.
// `path` is the request's path (a subscription's address names it); `events` the camera's
// subscriptions, or null for a camera without an event service.
SoapAnswer AnswerSoap(const OnvifCamera& camera, const OnvifSettings& settings, const SoapRequest& request,
                      long long now, const std::string& path = "/onvif/device_service", EventState* events = nullptr);

// A ProbeMatches for `camera`, or "" when the probe does not ask for a video transmitter.
std::string ProbeMatchFor(const OnvifCamera& camera, const SoapRequest& probe);

// The check of an HTTP Digest Authorization header value for a POST of `uri`.
bool DigestAuthorized(const std::string& header, const OnvifCamera& camera, const std::string& realm,
                      const std::string& method);

}  // namespace gw::camsim
