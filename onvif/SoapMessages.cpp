/*
 * Builds the XML text of the device and media requests and turns reply bytes back into plain
 * structs. Going out, a request fragment is handed to soapEnvelope, which declares the prefixes
 * the fragments use and, for a non-empty user name, adds the security header. Coming in,
 * parseSoapReply takes the bytes through parseXml and soapBody, looks for a fault first and only
 * then for the response elements. No state is kept between calls, so nothing here knows which
 * request a reply belongs to.
 */
#include "onvif/SoapMessages.h"

#include "onvif/XmlTree.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace gw::onvif {

namespace {

// These four are identifiers the receiver compares character by character, not addresses to fetch,
// so they have to stay exactly as the standard spells them.
const QString kSecurityNs = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd");
const QString kUtilityNs = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd");
const QString kDigestType = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest");
const QString kNonceEncoding = QStringLiteral(
    "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-soap-message-security-1.0#Base64Binary");

// -1 stands for a null node, a missing element and text that is not an integer alike (toInt fails
// on the "" that textAt gives). As a month, day, hour, minute or second it makes the QDate or
// QTime invalid.
int number(const XmlNode* n, std::initializer_list<QStringView> path) {
  if (!n) return -1;
  bool ok = false;
  const int v = n->textAt(path).toInt(&ok);
  return ok ? v : -1;
}

// Out-of-range fields give nothing rather than a shifted time: hour 25 does, and so does a leap
// second sent as 23:59:60, since QTime takes seconds 0 to 59.
std::optional<QDateTime> utcTime(const XmlNode* dateTime) {
  if (!dateTime) return std::nullopt;
  const QDate date(number(dateTime, {u"Date", u"Year"}), number(dateTime, {u"Date", u"Month"}),
                   number(dateTime, {u"Date", u"Day"}));
  const QTime time(number(dateTime, {u"Time", u"Hour"}), number(dateTime, {u"Time", u"Minute"}),
                   number(dateTime, {u"Time", u"Second"}));
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, Qt::UTC);
}

// A profile without a VideoEncoderConfiguration keeps an empty encoding and a 0x0 size. An empty
// token is passed on as it is, for parseSoapReply to drop.
MediaProfile profileFrom(const XmlNode& p) {
  MediaProfile m;
  m.token = p.attribute(u"token");
  m.name = p.textAt({u"Name"});
  if (const XmlNode* v = p.child(u"VideoEncoderConfiguration")) {
    m.encoding = v->textAt({u"Encoding"});
    // Turns the -1 of a missing or unreadable Width into 0, and any negative number the camera
    // sends as well.
    m.width = std::max(0, number(v, {u"Resolution", u"Width"}));
    m.height = std::max(0, number(v, {u"Resolution", u"Height"}));
  }
  return m;
}

}  // namespace

// Only the ends are compared because the sender picks the namespace prefix. The code is tested
// besides the subcode since faultIn puts a SOAP 1.1 faultcode there, with no subcode beside it.
bool SoapFault::isNotAuthorized() const {
  return subcode.endsWith(QLatin1String("NotAuthorized")) || subcode.endsWith(QLatin1String("FailedAuthentication")) ||
         code.endsWith(QLatin1String("NotAuthorized")) || code.endsWith(QLatin1String("FailedAuthentication"));
}

// Takes the raw nonce bytes, not their Base64 text, and the very `created` string the envelope
// shows. The camera repeats the sum from those fields, so a difference in either makes it refuse
// the token.
QByteArray passwordDigest(const QByteArray& nonce, const QString& created, const QString& password) {
  QCryptographicHash sha1(QCryptographicHash::Sha1);
  sha1.addData(nonce);
  sha1.addData(created.toUtf8());
  sha1.addData(password.toUtf8());
  return sha1.result().toBase64();
}

QByteArray soapEnvelope(const QString& bodyXml, const Credentials& credentials, const QDateTime& cameraNow,
                        QByteArray nonce, const QString& extraHeader) {
  QString header;
  // An empty user name means no UsernameToken, whatever the password holds; SoapCaller::post
  // passes empty Credentials for its unauthenticated calls.
  if (!credentials.userName.isEmpty()) {
    if (nonce.isEmpty()) {
      nonce.resize(16);
      // Four 32-bit words fill exactly the 16 bytes, so the size and the count have to change
      // together.
      QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);
    }
    // Formatted once, so that the digest and the Created element carry the same text. Qt::ISODate
    // leaves out milliseconds and marks UTC with a closing Z, as in 12:00:00Z.
    const QString created = cameraNow.toUTC().toString(Qt::ISODate);
    // The arg() with many arguments fills all markers in one pass, so a "%5" inside the user name
    // stays as typed; chained arg() calls would replace it.
    header = QStringLiteral(
                 "<s:Header><wsse:Security s:mustUnderstand=\"1\" xmlns:wsse=\"%1\" xmlns:wsu=\"%2\">"
                 "<wsse:UsernameToken><wsse:Username>%3</wsse:Username>"
                 "<wsse:Password Type=\"%4\">%5</wsse:Password>"
                 "<wsse:Nonce EncodingType=\"%6\">%7</wsse:Nonce>"
                 "<wsu:Created>%8</wsu:Created></wsse:UsernameToken></wsse:Security></s:Header>")
                 .arg(kSecurityNs, kUtilityNs, credentials.userName.toHtmlEscaped(), kDigestType,
                      QString::fromLatin1(passwordDigest(nonce, created, credentials.password)), kNonceEncoding,
                      QString::fromLatin1(nonce.toBase64()), created);
  }
  if (!extraHeader.isEmpty()) {
    if (header.isEmpty()) header = QStringLiteral("<s:Header></s:Header>");
    // Lands just before the closing tag: sizeof counts the terminating zero, so minus 1 gives the
    // tag's 11 characters. Header must therefore end in exactly that tag.
    header.insert(header.size() - int(sizeof("</s:Header>") - 1), extraHeader);
  }
  // Joined with + rather than arg(), so a percent sign in the header or body passes unchanged.
  // bodyXml goes in unescaped and must already be well-formed.
  return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                         "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
                         " xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\""
                         " xmlns:trt=\"http://www.onvif.org/ver10/media/wsdl\""
                         " xmlns:tt=\"http://www.onvif.org/ver10/schema\">") +
          header + QStringLiteral("<s:Body>") + bodyXml + QStringLiteral("</s:Body></s:Envelope>"))
      .toUtf8();
}

QString getSystemDateAndTimeBody() { return QStringLiteral("<tds:GetSystemDateAndTime/>"); }
QString getDeviceInformationBody() { return QStringLiteral("<tds:GetDeviceInformation/>"); }
QString getCapabilitiesBody() {
  return QStringLiteral("<tds:GetCapabilities><tds:Category>Media</tds:Category></tds:GetCapabilities>");
}
QString getProfilesBody() { return QStringLiteral("<trt:GetProfiles/>"); }
// The token is free text and is escaped, so that a token holding "&" or "<" cannot break the
// request.
QString getStreamUriBody(const QString& profileToken) {
  return QStringLiteral(
             "<trt:GetStreamUri><trt:StreamSetup><tt:Stream>RTP-Unicast</tt:Stream>"
             "<tt:Transport><tt:Protocol>RTSP</tt:Protocol></tt:Transport></trt:StreamSetup>"
             "<trt:ProfileToken>%1</trt:ProfileToken></trt:GetStreamUri>")
      .arg(profileToken.toHtmlEscaped());
}

// Tries the SOAP 1.2 paths first and falls back to the 1.1 names for what is still empty. A Fault
// with none of these children still counts as a fault, with empty strings.
std::optional<SoapFault> faultIn(const XmlNode& body) {
  const XmlNode* f = body.child(u"Fault");
  if (!f) return std::nullopt;
  SoapFault fault;
  fault.code = f->textAt({u"Code", u"Value"});
  fault.subcode = f->textAt({u"Code", u"Subcode", u"Value"});
  fault.reason = f->textAt({u"Reason", u"Text"});
  if (fault.code.isEmpty()) fault.code = f->textAt({u"faultcode"});  // SOAP 1.1
  if (fault.reason.isEmpty()) fault.reason = f->textAt({u"faultstring"});
  return fault;
}

std::optional<SoapReply> parseSoapReply(QByteArrayView reply) {
  const std::optional<XmlNode> envelope = parseXml(reply);
  if (!envelope) return std::nullopt;
  const XmlNode* body = soapBody(*envelope);
  if (!body) return std::nullopt;
  SoapReply out;
  // Assigns and tests in one go. With a fault present the other fields stay unset.
  if ((out.fault = faultIn(*body))) return out;
  if (const XmlNode* t = body->child(u"GetSystemDateAndTimeResponse"))
    out.systemTimeUtc = utcTime(t->find({u"SystemDateAndTime", u"UTCDateTime"}));
  if (const XmlNode* i = body->child(u"GetDeviceInformationResponse")) {
    DeviceInformation info;
    info.manufacturer = i->textAt({u"Manufacturer"});
    info.model = i->textAt({u"Model"});
    info.firmwareVersion = i->textAt({u"FirmwareVersion"});
    info.serialNumber = i->textAt({u"SerialNumber"});
    info.hardwareId = i->textAt({u"HardwareId"});
    out.information = info;
  }
  if (const XmlNode* c = body->child(u"GetCapabilitiesResponse"))
    out.mediaXAddr = c->textAt({u"Capabilities", u"Media", u"XAddr"});
  if (const XmlNode* p = body->child(u"GetProfilesResponse")) {
    QList<MediaProfile> profiles;
    for (const XmlNode* n : p->childrenNamed(u"Profiles")) {
      // The cap counts kept profiles, not elements seen: of 20 entries with 4 lacking a token, the
      // other 16 are all kept.
      if (profiles.size() >= kMaxProfiles) break;
      MediaProfile m = profileFrom(*n);
      if (!m.token.isEmpty()) profiles.append(m);
    }
    // Set even when the list is empty, which tells a camera without profiles from a reply of
    // another kind.
    out.profiles = profiles;
  }
  // As with mediaXAddr, an empty string may mean either another kind of reply or a response
  // without the address.
  if (const XmlNode* s = body->child(u"GetStreamUriResponse")) out.streamUri = s->textAt({u"MediaUri", u"Uri"});
  return out;
}

}  // namespace gw::onvif
