#pragma once
// The address a slot's live view, recorder and snapshot open, and the credentials that go with
// it. The address never carries credentials: they travel beside it and are put into a URL only
// at the last moment, percent-encoded, for the library or process that needs them there.
#include <QString>

#include <functional>

class QObject;

namespace gw {

struct StreamAddress {
  QString url;       // "rtsp://host:port/path?query", no user information
  QString userName;  // empty: none
  QString password;  // empty: none

  bool hasCredentials() const { return !userName.isEmpty() && !password.isEmpty(); }
};

// The slot's stored stream address when it has one, else the camera's default path on the
// slot's host and port ("rtsp://host:port/live_mpeg4.sdp"). User information written into a
// stored address becomes the slot's user name and password when it is read or stored
// (Common::getStreamURLForCamIndex), and the address is opened with them beside it.
//
// Never waits: until the keyring has answered for the slot, the password is what
// Common::getPasswordForCamIndex gives before the answer (an old clear-text copy, or empty).
// Whatever opens the stream should take it from whenStreamAddressKnown instead.
StreamAddress streamAddressForCamIndex(int index);

// The slot's sub stream, with the same credentials as its main stream above; an empty url when
// the slot stores none (the camera has one stream). Never waits, as above.
StreamAddress subStreamAddressForCamIndex(int index);

// Calls `then` with streamAddressForCamIndex(index) once the slot's password is known: at once
// when it is (or the slot has no user name), else when the keyring answers or gives up
// (KeychainCredentialStore::kAnswerBoundMs at most; then the user has been told once that
// passwords are kept for this session only). On the main thread; not called once `context` is
// gone. A recording, snapshot or connection started before the answer goes on from here.
void whenStreamAddressKnown(int index, QObject* context, std::function<void(const StreamAddress&)> then);

// `url` with "user:password@" put in front of the host, both percent-encoded so that "@", ":",
// "/", "%" and spaces survive; `url` unchanged when either is empty. The result holds a secret:
// never log or show it.
QString urlWithCredentials(const QString& url, const QString& userName, const QString& password);

// `url` without any user information (for logs, messages and the settings file).
QString urlWithoutCredentials(const QString& url);

// `text` taken apart: `url` is the address without user information (urlWithoutCredentials),
// `userName` and `password` what was written in front of its host, percent-decoded ("%40" is
// "@", "%3A" ":"), each empty when absent. The one reading of credentials in an address:
// whatever stores an address (the camera store, the settings store) and gridwatch-rtsp take
// them out so, and the address keeps working with them beside it.
StreamAddress credentialsInAddress(const QString& text);

}  // namespace gw
