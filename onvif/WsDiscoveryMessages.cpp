/*
 * Builds the outgoing Probe and turns a reply datagram into match records. Parsing goes through
 * the bounded XML tree first, then picks out fields by local name, so the namespace prefixes a
 * device chooses do not matter. List fields are split on white space and cut to their caps before
 * their entries are looked at.
 */
#include "onvif/WsDiscoveryMessages.h"

#include "onvif/XmlTree.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUuid>

namespace gw::onvif {

namespace {

// Whitespace-separated lists (Types, Scopes, XAddrs), each entry and the count bounded.
QStringList words(const QString& text, int cap) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  QStringList out = text.split(blanks, Qt::SkipEmptyParts);
  if (out.size() > cap) out.resize(cap);
  return out;
}

}  // namespace

// The first scope with the prefix wins, and the prefix is compared without regard to case. For the
// kind "name", a scope ending in "/name/Front%20Door" gives "Front Door".
QString ProbeMatch::scopeValue(const QString& kind) const {
  const QString prefix = QStringLiteral("onvif://www.onvif.org/") + kind + QLatin1Char('/');
  for (const QString& s : scopes)
    if (s.startsWith(prefix, Qt::CaseInsensitive))
      return QUrl::fromPercentEncoding(s.mid(prefix.size()).toUtf8());
  return {};
}

// The prefix before the colon is the sender's choice, so any is accepted, as is none. Requiring
// the colon keeps out longer names that merely end in the same word.
bool ProbeMatch::isVideoTransmitter() const {
  for (const QString& t : types)
    if (t.endsWith(QLatin1String(":NetworkVideoTransmitter")) || t == QLatin1String("NetworkVideoTransmitter"))
      return true;
  return false;
}

QString newMessageId() { return QStringLiteral("urn:uuid:") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

QByteArray probeMessage(const QString& messageId) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
             "<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\""
             " xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\""
             " xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\""
             " xmlns:dn=\"http://www.onvif.org/ver10/network/wsdl\">"
             "<s:Header>"
             "<a:Action s:mustUnderstand=\"1\">http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe</a:Action>"
             "<a:MessageID>%1</a:MessageID>"
             "<a:ReplyTo><a:Address>http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous</a:Address>"
             "</a:ReplyTo>"
             "<a:To s:mustUnderstand=\"1\">urn:schemas-xmlsoap-org:ws:2005:04:discovery</a:To>"
             "</s:Header>"
             "<s:Body><d:Probe><d:Types>dn:NetworkVideoTransmitter</d:Types></d:Probe></s:Body>"
             "</s:Envelope>")
      .arg(messageId.toHtmlEscaped())
      .toUtf8();
}

std::optional<QList<ProbeMatch>> parseProbeMatches(QByteArrayView datagram) {
  // A UDP payload over IPv4 stays below 64 KiB, so the byte limit turns away no real datagram; the
  // element limit is a quarter of the default.
  XmlLimits limits;
  limits.maxBytes = 64 * 1024;
  limits.maxElements = 1024;
  const std::optional<XmlNode> envelope = parseXml(datagram, limits);
  if (!envelope) return std::nullopt;
  const XmlNode* body = soapBody(*envelope);
  const XmlNode* matches = body ? body->child(u"ProbeMatches") : nullptr;
  // A reply without ProbeMatches is refused, while an empty ProbeMatches gives an empty list.
  if (!matches) return std::nullopt;
  const QString relatesTo = envelope->textAt({u"Header", u"RelatesTo"});
  QList<ProbeMatch> out;
  for (const XmlNode* m : matches->childrenNamed(u"ProbeMatch")) {
    // Only kept matches count towards this cap; those skipped for lack of an endpoint do not.
    if (out.size() >= kMaxMatchesPerReply) break;
    ProbeMatch match;
    match.endpoint = m->textAt({u"EndpointReference", u"Address"});
    if (match.endpoint.isEmpty()) continue;
    match.relatesTo = relatesTo;
    match.types = words(m->textAt({u"Types"}), kMaxScopes);
    match.scopes = words(m->textAt({u"Scopes"}), kMaxScopes);
    // The cap applies before the address check: with ten entries only the first eight are
    // examined, even if some of those are dropped. A match may end up with no addresses and is
    // still kept.
    for (const QString& x : words(m->textAt({u"XAddrs"}), kMaxXAddrs)) {
      const QUrl url(x, QUrl::StrictMode);
      if (url.isValid() && !url.host().isEmpty() &&
          (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
        match.xaddrs.append(x);
    }
    out.append(match);
  }
  return out;
}

}  // namespace gw::onvif
