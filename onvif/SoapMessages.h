#pragma once
// The device and media calls Gridwatch makes to a camera's ONVIF services, and the parsers of
// their replies. Requests carry a WS-Security UsernameToken with a password digest when a user
// name is given; the digest's time is the camera's clock (ours plus the offset read from
// GetSystemDateAndTime), so that a camera whose clock is off still accepts it.
#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace gw::onvif {

constexpr int kMaxProfiles = 16;

struct Credentials {
  QString userName;
  QString password;  // never logged or shown
};

// Base64(SHA-1(nonce + created + password)), the UsernameToken's password digest.
QByteArray passwordDigest(const QByteArray& nonce, const QString& created, const QString& password);

// A SOAP 1.2 envelope around `bodyXml`. With a user name, the header carries a UsernameToken
// whose Created time is `cameraNow` and whose nonce is `nonce` (16 random bytes when empty).
// `extraHeader` goes into the header as it is (WS-Addressing for the event calls).
QByteArray soapEnvelope(const QString& bodyXml, const Credentials& credentials, const QDateTime& cameraNow,
                        QByteArray nonce = {}, const QString& extraHeader = {});

QString getSystemDateAndTimeBody();
QString getDeviceInformationBody();
QString getCapabilitiesBody();
QString getProfilesBody();
QString getStreamUriBody(const QString& profileToken);

struct SoapFault {
  QString code;     // e.g. "s:Sender"
  QString subcode;  // e.g. "ter:NotAuthorized"
  QString reason;
  // The camera refused the credentials.
  bool isNotAuthorized() const;
};

struct XmlNode;
// The fault in a SOAP body (either SOAP version), if it holds one.
std::optional<SoapFault> faultIn(const XmlNode& body);

struct DeviceInformation {
  QString manufacturer;
  QString model;
  QString firmwareVersion;
  QString serialNumber;
  QString hardwareId;
};

struct MediaProfile {
  QString token;
  QString name;
  QString encoding;  // "H264", "MPEG4", "JPEG", "H265" …
  int width = 0;
  int height = 0;
  QString streamUri;  // filled by GetStreamUri
};

// A parsed reply: either its body element's content or a fault. Nothing when the reply is not a
// SOAP envelope within the limits.
struct SoapReply {
  std::optional<SoapFault> fault;
  std::optional<QDateTime> systemTimeUtc;           // GetSystemDateAndTime
  std::optional<DeviceInformation> information;     // GetDeviceInformation
  QString mediaXAddr;                               // GetCapabilities
  std::optional<QList<MediaProfile>> profiles;      // GetProfiles
  QString streamUri;                                // GetStreamUri
};
std::optional<SoapReply> parseSoapReply(QByteArrayView reply);

}  // namespace gw::onvif
