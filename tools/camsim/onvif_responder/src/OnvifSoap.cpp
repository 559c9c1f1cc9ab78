/*
 * Turns SOAP text into a SoapRequest and builds the XML answers for the device, media, event and
 * discovery services, without touching a socket. ParseSoapRequest runs GLib's markup parser, whose
 * callbacks keep the path of open elements and copy the few needed texts; AnswerSoap then checks
 * the sender and picks the answer by action, handing event actions to AnswerEvents. The functions
 * taking an EventState change it without locking, so the caller must hold the lock that guards it.
 * PullAnswer is used for immediate pulls and again by the responder for those that waited.
 */
#include "OnvifSoap.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace gw::camsim {

namespace {

// Strings allocated by GLib must go back through g_free; GText does this on every way out of a
// function.
struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFreeDeleter>;

// Needed wherever camera settings or text from a request enter an answer: a model named "A&B"
// would otherwise make the XML malformed.
std::string Escaped(const std::string& text) {
  GText e(g_markup_escape_text(text.c_str(), static_cast<gssize>(text.size())));
  return e.get();
}

// Clients choose their own namespace prefixes, so "wsse:Username" and "Username" must compare
// equal.
std::string LocalName(const char* name) {
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

// Passed to the parser's callbacks as user data. `out` is borrowed from ParseSoapRequest, and the
// last entry of `path` is the element now open.
struct ParseState {
  SoapRequest* out;
  std::vector<std::string> path;  // local names from the root
};

// Compares only the innermost elements, so it does not matter how deep a client nests its
// UsernameToken. The size test comes first because the unsigned subtraction below would wrap.
bool PathEndsWith(const std::vector<std::string>& path, std::initializer_list<const char*> tail) {
  if (path.size() < tail.size()) return false;
  std::size_t i = path.size() - tail.size();
  for (const char* t : tail)
    if (path[i++] != t) return false;
  return true;
}

void OnStart(GMarkupParseContext*, const gchar* name, const gchar** attributeNames, const gchar** attributeValues,
             gpointer data, GError** error) {
  auto* s = static_cast<ParseState*>(data);
  // Setting the error stops GLib's parser, so a document nested deeper than 32 elements ends up as
  // not well-formed.
  if (s->path.size() >= 32) {
    g_set_error_literal(error, G_MARKUP_ERROR, G_MARKUP_ERROR_INVALID_CONTENT, "too deep");
    return;
  }
  s->path.push_back(LocalName(name));
  // The path is then Envelope, Body and the action, such as "GetProfiles". Only the first element
  // in the body counts as the action.
  if (s->path.size() == 3 && s->path[1] == "Body" && s->out->action.empty()) s->out->action = s->path[2];
  if (s->path.size() == 3 && s->path[1] == "Body" && s->path[2] == "Probe") s->out->hasProbe = true;
  // The Type attribute tells a digest from a plain password, which TokenAccepted needs. The two
  // attribute arrays run in parallel and end with a null name.
  if (s->path.back() == "Password")
    for (int i = 0; attributeNames[i]; ++i)
      if (LocalName(attributeNames[i]) == "Type") s->out->passwordType = attributeValues[i];
}

// The parser itself checks that the closing tag matches, so the name is not compared again.
void OnEnd(GMarkupParseContext*, const gchar*, gpointer data, GError**) {
  auto* s = static_cast<ParseState*>(data);
  if (!s->path.empty()) s->path.pop_back();
}

// An element's text can arrive in several calls, so pieces are appended. Texts on other paths are
// skipped.
void OnText(GMarkupParseContext*, const gchar* text, gsize length, gpointer data, GError**) {
  auto* s = static_cast<ParseState*>(data);
  // The text is not null-terminated, so the length must be used.
  const std::string value(text, std::min<gsize>(length, 4096));
  std::string* field = nullptr;
  if (PathEndsWith(s->path, {"UsernameToken", "Username"})) field = &s->out->user;
  else if (PathEndsWith(s->path, {"UsernameToken", "Password"})) field = &s->out->password;
  else if (PathEndsWith(s->path, {"UsernameToken", "Nonce"})) field = &s->out->nonce;
  else if (PathEndsWith(s->path, {"UsernameToken", "Created"})) field = &s->out->created;
  else if (PathEndsWith(s->path, {"Header", "MessageID"})) field = &s->out->messageId;
  else if (PathEndsWith(s->path, {"Probe", "Types"})) field = &s->out->probeTypes;
  else if (PathEndsWith(s->path, {"GetStreamUri", "ProfileToken"})) field = &s->out->profileToken;
  else if (PathEndsWith(s->path, {"CreatePullPointSubscription", "InitialTerminationTime"}) ||
           PathEndsWith(s->path, {"Renew", "TerminationTime"}))
    field = &s->out->terminationTime;
  else if (PathEndsWith(s->path, {"PullMessages", "Timeout"})) field = &s->out->timeout;
  // A field stops growing at 4096 characters or more; since each piece is cut to 4096, it can
  // reach 4095 + 4096 = 8191 at most.
  if (field && field->size() < 4096) *field += value;
}

// Clients may indent the XML, which leaves blanks and line breaks around values; a text of blanks
// alone becomes "".
std::string Trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

const char* kEnvelopeStart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\""
    " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\" xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
    " xmlns:tt=\"http://www.onvif.org/ver10/schema\" xmlns:ter=\"http://www.onvif.org/ver10/error\""
    " xmlns:tev=\"http://www.onvif.org/ver10/events/wsdl\" xmlns:wsnt=\"http://docs.oasis-open.org/wsn/b-2\""
    " xmlns:wsa5=\"http://www.w3.org/2005/08/addressing\" xmlns:tns1=\"http://www.onvif.org/ver10/topics\">";

std::string IsoTime(long long seconds) {
  GDateTime* t = g_date_time_new_from_unix_utc(seconds);
  GText text(g_date_time_format(t, "%Y-%m-%dT%H:%M:%SZ"));
  g_date_time_unref(t);
  return text.get();
}

// Inserts `body` as it is, so callers must have escaped the variable parts.
std::string Envelope(const std::string& body) {
  return std::string(kEnvelopeStart) + "<env:Body>" + body + "</env:Body></env:Envelope>\n";
}

// Only `reason` is escaped, as it can quote the client's action name; the codes must be plain
// qualified names.
SoapAnswer Fault(int status, const std::string& code, const std::string& subcode, const std::string& reason) {
  return {status, Envelope("<env:Fault><env:Code><env:Value>" + code + "</env:Value><env:Subcode><env:Value>" +
                           subcode + "</env:Value></env:Subcode></env:Code><env:Reason><env:Text xml:lang=\"en\">" +
                           Escaped(reason) + "</env:Text></env:Reason></env:Fault>")};
}

// The UsernameToken's digest matches the camera's password, and its time lies within five
// minutes of the camera's clock.
bool TokenAccepted(const OnvifCamera& camera, const SoapRequest& r, long long now) {
  if (Trimmed(r.user) != camera.user) return false;
  if (r.passwordType.find("#PasswordDigest") == std::string::npos) return false;
  // The hash below must use the client's own spelling of the time, so this text is kept rather
  // than formatted anew from the parsed value.
  const std::string created = Trimmed(r.created);
  GTimeZone* utc = g_time_zone_new_utc();
  // UTC applies when the text names no zone. A text that is not an ISO 8601 time gives null, and
  // the token is refused.
  GDateTime* when = g_date_time_new_from_iso8601(created.c_str(), utc);
  g_time_zone_unref(utc);
  if (!when) return false;
  const long long at = g_date_time_to_unix(when);
  g_date_time_unref(when);
  // With a clock offset of 3600 a client that stamps its own correct time is 3600 seconds off and
  // refused; it has to ask for the camera's time first and adjust.
  if (std::llabs(at - now) > 300) return false;
  gsize nonceLength = 0;
  // The nonce travels as base64, but its raw bytes are hashed. They may contain zeros, so the
  // length is carried separately.
  GText nonce(reinterpret_cast<gchar*>(g_base64_decode(Trimmed(r.nonce).c_str(), &nonceLength)));
  GChecksum* sha1 = g_checksum_new(G_CHECKSUM_SHA1);
  // WS-Security defines the digest as Base64(SHA-1(nonce + created + password)); the order of
  // these three updates is part of that.
  g_checksum_update(sha1, reinterpret_cast<const guchar*>(nonce.get()), nonceLength);
  g_checksum_update(sha1, reinterpret_cast<const guchar*>(created.data()), created.size());
  g_checksum_update(sha1, reinterpret_cast<const guchar*>(camera.password.data()), camera.password.size());
  guint8 digest[20];
  // GLib reads this as the buffer's size and writes back the digest's length, 20 for SHA-1.
  gsize digestLength = sizeof digest;
  g_checksum_get_digest(sha1, digest, &digestLength);
  g_checksum_free(sha1);
  GText expected(g_base64_encode(digest, digestLength));
  return Trimmed(r.password) == expected.get();
}

// Both profiles refer to the one video source, hence its use count of 2 and its bounds of the main
// size even for the sub stream. `width` and `height` describe only this profile's encoder, whose
// token is derived from the profile's, such as "main_encoder".
std::string Profile(const char* token, const char* name, int width, int height, const std::string& encoding,
                    const OnvifCamera& camera) {
  return std::string("<trt:Profiles token=\"") + token + "\" fixed=\"true\"><tt:Name>" + name +
         "</tt:Name><tt:VideoSourceConfiguration token=\"source\"><tt:Name>source</tt:Name><tt:UseCount>2</tt:UseCount>"
         "<tt:SourceToken>video</tt:SourceToken><tt:Bounds x=\"0\" y=\"0\" width=\"" +
         std::to_string(camera.mainWidth) + "\" height=\"" + std::to_string(camera.mainHeight) +
         "\"/></tt:VideoSourceConfiguration><tt:VideoEncoderConfiguration token=\"" +
         token + "_encoder\"><tt:Name>" + name + "</tt:Name><tt:UseCount>1</tt:UseCount><tt:Encoding>" + encoding + "</tt:Encoding>"
         "<tt:Resolution><tt:Width>" + std::to_string(width) + "</tt:Width><tt:Height>" + std::to_string(height) +
         "</tt:Height></tt:Resolution><tt:Quality>5</tt:Quality></tt:VideoEncoderConfiguration></trt:Profiles>";
}

}  // namespace

// Fields read before an error stay filled, so callers must look at `wellFormed` before they trust
// the rest.
SoapRequest ParseSoapRequest(const std::string& xml) {
  SoapRequest out;
  ParseState state{&out, {}};
  GMarkupParser parser{OnStart, OnEnd, OnText, nullptr, nullptr};
  GMarkupParseContext* context = g_markup_parse_context_new(&parser, G_MARKUP_PREFIX_ERROR_POSITION, &state, nullptr);
  // The second call catches text that ends too early, such as an unclosed envelope. It must not
  // run after a failed parse, which the short-circuit ensures.
  out.wellFormed = g_markup_parse_context_parse(context, xml.data(), static_cast<gssize>(xml.size()), nullptr) &&
                   g_markup_parse_context_end_parse(context, nullptr);
  g_markup_parse_context_free(context);
  return out;
}

// Reads the hours, minutes and whole seconds of an XML duration: "PT1H30M" gives 3600 + 1800 =
// 5400. Everything else gives -1, such as "P1D", "PT1.5S" or an absolute time, and callers then
// fall back to a default.
long long DurationSeconds(const std::string& text) {
  const std::string t = Trimmed(text);
  if (t.size() < 3 || t.compare(0, 2, "PT") != 0) return -1;
  long long total = 0, value = 0;
  bool digits = false;
  for (std::size_t i = 2; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      // Tested before multiplying, so a number cannot exceed 10,000,009 and its product with 3600
      // stays far inside long long.
      if (value > 1000000) return -1;
      value = value * 10 + (c - '0');
      digits = true;
      continue;
    }
    // A unit without a number before it, as in "PTS".
    if (!digits) return -1;
    if (c == 'H') total += value * 3600;
    else if (c == 'M') total += value * 60;
    else if (c == 'S') total += value;
    else return -1;
    value = 0;
    digits = false;
  }
  // Digits left over have no unit, as in "PT30".
  return digits ? -1 : total;
}

// A subscription lives through its last second: one that expires at 100 is still there when `now`
// is 100 and goes at 101. EventCounts uses the same boundary.
void EventState::expire(long long now) {
  for (auto it = subscriptions.begin(); it != subscriptions.end();)
    it = it->second.expires < now ? subscriptions.erase(it) : std::next(it);
}

// Takes the pending motions out of the subscription and returns them as one PullMessages response
// with at most eight messages. A subscription that vanished while its pull waited gives a valid
// response without messages.
std::string PullAnswer(const OnvifCamera& camera, EventState& events, int subscription, long long now) {
  std::string messages;
  const auto it = events.subscriptions.find(subscription);
  // For a vanished subscription the termination time is the present, which tells the client that
  // it has ended.
  long long expires = now;
  if (it != events.subscriptions.end()) {
    expires = it->second.expires;
    // One message per motion event: the cell motion detector's IsMotion turning true.
    for (int i = 0; i < std::min(it->second.pendingMotions, 8); ++i)
      messages += "<wsnt:NotificationMessage><wsnt:Topic Dialect=\"http://www.onvif.org/ver10/tev/topicExpression/"
                  "ConcreteSet\">tns1:RuleEngine/CellMotionDetector/Motion</wsnt:Topic><wsnt:Message><tt:Message "
                  "UtcTime=\"" + IsoTime(now) + "\" PropertyOperation=\"Changed\"><tt:Source><tt:SimpleItem "
                  "Name=\"VideoSourceConfigurationToken\" Value=\"source\"/><tt:SimpleItem Name=\"Rule\" "
                  "Value=\"MyMotionDetectorRule\"/></tt:Source><tt:Data><tt:SimpleItem Name=\"IsMotion\" "
                  "Value=\"true\"/></tt:Data></tt:Message></wsnt:Message></wsnt:NotificationMessage>";
    // Clearing the count keeps the next pull from reporting the same motions again; it waits for
    // new ones instead.
    it->second.pendingMotions = 0;
  }
  (void)camera;
  return Envelope("<tev:PullMessagesResponse><tev:CurrentTime>" + IsoTime(now) + "</tev:CurrentTime><tev:TerminationTime>" +
                  IsoTime(expires) + "</tev:TerminationTime>" + messages + "</tev:PullMessagesResponse>");
}

namespace {

// The subscription a request's path names ("/onvif/subscription/7"), or 0.
int SubscriptionIn(const std::string& path) {
  const std::string prefix = "/onvif/subscription/";
  if (path.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string id = path.substr(prefix.size());
  // Nine digits stay within int for atoi. An id with trailing characters, such as "7/", is refused
  // as a whole.
  if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::atoi(id.c_str());
}

SoapAnswer AnswerEvents(const OnvifCamera& camera, const SoapRequest& r, long long now, const std::string& path,
                        EventState& events) {
  // Runs before the action is handled, so expired subscriptions neither count against the limit of
  // 64 nor can be pulled or renewed.
  events.expire(now);
  const std::string base = "http://" + camera.host + ":" + std::to_string(camera.servicePort);
  if (r.action == "CreatePullPointSubscription") {
    if (events.subscriptions.size() >= 64) return Fault(400, "env:Receiver", "ter:TooManySubscriptions", "Too many subscriptions");
    const long long asked = DurationSeconds(r.terminationTime);
    // A missing or unreadable time counts as 60 seconds, and grantSeconds caps the result: with a
    // cap of 30, asking for "PT10M" or for nothing both grant 30.
    const long long granted = std::min<long long>(asked > 0 ? asked : 60, events.grantSeconds);
    // Ids are handed out upwards and not reused after an unsubscribe, so an old address does not
    // reach someone else's subscription.
    const int id = events.nextId++;
    events.subscriptions[id].expires = now + granted;
    ++events.created;
    return {200, Envelope("<tev:CreatePullPointSubscriptionResponse><tev:SubscriptionReference><wsa5:Address>" + base +
                          "/onvif/subscription/" + std::to_string(id) +
                          "</wsa5:Address></tev:SubscriptionReference><wsnt:CurrentTime>" + IsoTime(now) +
                          "</wsnt:CurrentTime><wsnt:TerminationTime>" + IsoTime(now + granted) +
                          "</wsnt:TerminationTime></tev:CreatePullPointSubscriptionResponse>")};
  }
  // From here on the subscription is named by the request's path, which is the address given out
  // on creation.
  const int id = SubscriptionIn(path);
  const auto it = events.subscriptions.find(id);
  if (it == events.subscriptions.end())
    return Fault(400, "env:Sender", "wsrf-rw:ResourceUnknownFault", "No such subscription");
  if (r.action == "Renew") {
    const long long asked = DurationSeconds(r.terminationTime);
    // The new time counts from now, not from the old expiry, so a renewal can also shorten a
    // subscription.
    it->second.expires = now + std::min<long long>(asked > 0 ? asked : 60, events.grantSeconds);
    ++events.renewals;
    return {200, Envelope("<wsnt:RenewResponse><wsnt:TerminationTime>" + IsoTime(it->second.expires) +
                          "</wsnt:TerminationTime><wsnt:CurrentTime>" + IsoTime(now) +
                          "</wsnt:CurrentTime></wsnt:RenewResponse>")};
  }
  if (r.action == "Unsubscribe") {
    // A pull still waiting on it is finished by the next AnswerWaitingPulls, which no longer finds
    // the subscription.
    events.subscriptions.erase(it);
    return {200, Envelope("<wsnt:UnsubscribeResponse/>")};
  }
  // PullMessages: at once when motion waits, else held for the pull's time-out (10 s at most).
  ++events.pulls;
  if (it->second.pendingMotions > 0) return {200, PullAnswer(camera, events, id, now)};
  // No answer text yet: `wait` asks Serve to keep the connection and to build the response later
  // with PullAnswer.
  SoapAnswer held;
  const long long wait = DurationSeconds(r.timeout);
  held.wait = true;
  // An unreadable time-out becomes 5 seconds, "PT1M" is cut to 10, and "PT0S" gives 0, which is
  // answered in the next round of Run.
  held.waitSeconds = int(std::clamp<long long>(wait < 0 ? 5 : wait, 0, 10));
  held.subscription = id;
  return held;
}

}  // namespace

// The order of the tests matters: form first, then the one action open without a token, then the
// sender, then the rest. `path` matters only for events; device and media actions are chosen by
// name alone. `events` is null when the event service is switched off.
SoapAnswer AnswerSoap(const OnvifCamera& camera, const OnvifSettings& settings, const SoapRequest& r, long long now,
                      const std::string& path, EventState* events) {
  if (!r.wellFormed || r.action.empty()) return Fault(400, "env:Sender", "ter:WellFormed", "Not a SOAP request");
  // Answered before the token check, because a client needs the camera's clock to build a token
  // whose time is accepted.
  if (r.action == "GetSystemDateAndTime") {
    GDateTime* t = g_date_time_new_from_unix_utc(now);
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
                  "<tds:GetSystemDateAndTimeResponse><tds:SystemDateAndTime><tt:DateTimeType>Manual</tt:DateTimeType>"
                  "<tt:DaylightSavings>false</tt:DaylightSavings><tt:TimeZone><tt:TZ>UTC0</tt:TZ></tt:TimeZone>"
                  "<tt:UTCDateTime><tt:Time><tt:Hour>%d</tt:Hour><tt:Minute>%d</tt:Minute><tt:Second>%d</tt:Second>"
                  "</tt:Time><tt:Date><tt:Year>%d</tt:Year><tt:Month>%d</tt:Month><tt:Day>%d</tt:Day></tt:Date>"
                  "</tt:UTCDateTime></tds:SystemDateAndTime></tds:GetSystemDateAndTimeResponse>",
                  g_date_time_get_hour(t), g_date_time_get_minute(t), g_date_time_get_second(t),
                  g_date_time_get_year(t), g_date_time_get_month(t), g_date_time_get_day_of_month(t));
    g_date_time_unref(t);
    return {200, Envelope(buffer)};
  }
  // Only for UsernameToken; with HttpDigest the caller has already checked the Authorization
  // header before it got here.
  if (settings.auth == OnvifAuth::UsernameToken && !TokenAccepted(camera, r, now))
    return Fault(400, "env:Sender", "ter:NotAuthorized", "Sender not authorized");
  const std::string base = "http://" + camera.host + ":" + std::to_string(camera.servicePort);
  if (r.action == "GetDeviceInformation")
    return {200, Envelope("<tds:GetDeviceInformationResponse><tds:Manufacturer>" + Escaped(camera.manufacturer) +
                          "</tds:Manufacturer><tds:Model>" + Escaped(camera.model) + "</tds:Model><tds:FirmwareVersion>" +
                          Escaped(camera.firmware) + "</tds:FirmwareVersion><tds:SerialNumber>" +
                          Escaped(camera.serial) + "</tds:SerialNumber><tds:HardwareId>" + Escaped(camera.model) +
                          "</tds:HardwareId></tds:GetDeviceInformationResponse>")};
  if (r.action == "GetCapabilities")
    return {200, Envelope("<tds:GetCapabilitiesResponse><tds:Capabilities><tt:Device><tt:XAddr>" + base +
                          "/onvif/device_service</tt:XAddr></tt:Device>" +
                          (events ? "<tt:Events><tt:XAddr>" + base +
                                        "/onvif/event_service</tt:XAddr><tt:WSSubscriptionPolicySupport>false"
                                        "</tt:WSSubscriptionPolicySupport><tt:WSPullPointSupport>true"
                                        "</tt:WSPullPointSupport></tt:Events>"
                                  : std::string()) +
                          "<tt:Media><tt:XAddr>" + base +
                          "/onvif/media_service</tt:XAddr><tt:StreamingCapabilities><tt:RTPMulticast>false"
                          "</tt:RTPMulticast><tt:RTP_TCP>true</tt:RTP_TCP><tt:RTP_RTSP_TCP>true</tt:RTP_RTSP_TCP>"
                          "</tt:StreamingCapabilities></tt:Media></tds:Capabilities></tds:GetCapabilitiesResponse>")};
  // With `events` null these actions fall through to the "not supported" fault at the end, in line
  // with GetCapabilities, which then lists no event service.
  if (events && (r.action == "CreatePullPointSubscription" || r.action == "PullMessages" || r.action == "Renew" ||
                 r.action == "Unsubscribe"))
    return AnswerEvents(camera, r, now, path, *events);
  if (r.action == "GetProfiles")
    return {200, Envelope("<trt:GetProfilesResponse>" +
                          Profile("main", "MainStream", camera.mainWidth, camera.mainHeight, camera.encoding, camera) +
                          Profile("sub", "SubStream", camera.subWidth, camera.subHeight,
                                  camera.subEncoding.empty() ? camera.encoding : camera.subEncoding, camera) +
                          "</trt:GetProfilesResponse>")};
  if (r.action == "GetStreamUri") {
    // The tokens are the two that GetProfiles hands out.
    const std::string token = Trimmed(r.profileToken);
    if (token != "main" && token != "sub")
      return Fault(400, "env:Sender", "ter:InvalidArgVal", "No such profile");
    return {200, Envelope("<trt:GetStreamUriResponse><trt:MediaUri><tt:Uri>" +
                          Escaped(token == "main" ? camera.mainUri : camera.subUri) +
                          "</tt:Uri><tt:InvalidAfterConnect>false</tt:InvalidAfterConnect><tt:InvalidAfterReboot>"
                          "false</tt:InvalidAfterReboot><tt:Timeout>PT0S</tt:Timeout></trt:MediaUri>"
                          "</trt:GetStreamUriResponse>")};
  }
  return Fault(400, "env:Receiver", "ter:ActionNotSupported", "Action not supported: " + r.action);
}

// Returns the complete ProbeMatches envelope for one camera, or "" when the datagram is no Probe
// or asks for another kind of device.
std::string ProbeMatchFor(const OnvifCamera& camera, const SoapRequest& probe) {
  if (!probe.wellFormed || !probe.hasProbe) return "";
  const std::string types = Trimmed(probe.probeTypes);
  // An empty type list matches every device. Otherwise a substring is enough, because prefixes
  // vary: "dn:NetworkVideoTransmitter" and "tds:Device" both match.
  if (!types.empty() && types.find("NetworkVideoTransmitter") == std::string::npos &&
      types.find("Device") == std::string::npos)
    return "";
  // A fresh id for each call gives the answers of different cameras distinct MessageIDs.
  GText id(g_uuid_string_random());
  // The scopes form a list separated by spaces, so a name must be percent-encoded to stay one
  // item: "Lobby 1" becomes "Lobby%201".
  GText scopeName(g_uri_escape_string(camera.name.c_str(), nullptr, FALSE));
  GText scopeModel(g_uri_escape_string(camera.model.c_str(), nullptr, FALSE));
  // RelatesTo repeats the Probe's MessageID, by which the client matches the answer to its
  // question.
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\""
             " xmlns:wsa=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
             " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
             " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\" xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\">"
             "<env:Header><wsa:MessageID>urn:uuid:") +
         id.get() +
         "</wsa:MessageID><wsa:RelatesTo>" + Escaped(Trimmed(probe.messageId)) +
         "</wsa:RelatesTo><wsa:To>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</wsa:To>"
         "<wsa:Action>http://schemas.xmlsoap.org/ws/2005/04/discovery/ProbeMatches</wsa:Action></env:Header>"
         "<env:Body><d:ProbeMatches><d:ProbeMatch><wsa:EndpointReference><wsa:Address>" +
         Escaped(camera.endpoint) +
         "</wsa:Address></wsa:EndpointReference><d:Types>dn:NetworkVideoTransmitter tds:Device</d:Types>"
         "<d:Scopes>onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/Profile/Streaming "
         "onvif://www.onvif.org/name/" +
         Escaped(scopeName.get()) + " onvif://www.onvif.org/hardware/" + Escaped(scopeModel.get()) +
         "</d:Scopes><d:XAddrs>http://" + camera.host + ":" + std::to_string(camera.servicePort) +
         "/onvif/device_service</d:XAddrs><d:MetadataVersion>1</d:MetadataVersion></d:ProbeMatch>"
         "</d:ProbeMatches></env:Body></env:Envelope>\n";
}

namespace {

// key="value" or key=value pairs of a Digest header.
std::string DigestField(const std::string& header, const std::string& key) {
  std::size_t at = 0;
  while ((at = header.find(key + "=", at)) != std::string::npos) {
    // The hit is the tail of a longer name, as "nonce=" is inside "cnonce=", so the search moves
    // on.
    if (at > 0 && std::isalnum(static_cast<unsigned char>(header[at - 1]))) {
      at += key.size();
      continue;
    }
    std::size_t start = at + key.size() + 1;
    if (start < header.size() && header[start] == '"') {
      const std::size_t end = header.find('"', start + 1);
      // A quoted value without its closing quote counts as missing.
      return end == std::string::npos ? "" : header.substr(start + 1, end - start - 1);
    }
    // Unquoted values such as nc=00000001 end at a comma or a blank, or at the end of the header.
    const std::size_t end = header.find_first_of(", ", start);
    return header.substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  return "";
}

// GLib returns lower-case hex, the form that Digest feeds into its next hash.
std::string Md5(const std::string& text) {
  GText hex(g_compute_checksum_for_string(G_CHECKSUM_MD5, text.c_str(), static_cast<gssize>(text.size())));
  return hex.get();
}

}  // namespace

// Recomputes the response from the camera's password and the header's own fields and compares it
// with the one sent. A request without the header arrives here as "" and fails the first test,
// which makes Serve send its challenge.
bool DigestAuthorized(const std::string& header, const OnvifCamera& camera, const std::string& realm,
                      const std::string& method) {
  if (header.rfind("Digest ", 0) != 0) return false;
  if (DigestField(header, "username") != camera.user || DigestField(header, "realm") != realm) return false;
  const std::string nonce = DigestField(header, "nonce");
  const std::string uri = DigestField(header, "uri");
  // The first hash covers user, realm and password, the second the method and URI; the final one
  // joins them with the nonce.
  const std::string ha1 = Md5(camera.user + ":" + realm + ":" + camera.password);
  const std::string ha2 = Md5(method + ":" + uri);
  const std::string qop = DigestField(header, "qop");
  // Without qop the older, shorter form applies; with it the client's counter and cnonce are part
  // of the hash and must be used exactly as sent.
  const std::string expected =
      qop.empty() ? Md5(ha1 + ":" + nonce + ":" + ha2)
                  : Md5(ha1 + ":" + nonce + ":" + DigestField(header, "nc") + ":" + DigestField(header, "cnonce") +
                        ":" + qop + ":" + ha2);
  return DigestField(header, "response") == expected;
}

}  // namespace gw::camsim
