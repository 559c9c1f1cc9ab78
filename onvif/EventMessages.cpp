/*
 * Builds the bodies, actions and addressing header of the event calls and turns their replies into
 * an EventReply. The builders fill fixed templates and keep no state; the subscription's address
 * from the create reply has to be carried by the caller to the later calls. parseEventReply stops
 * at a fault, otherwise it reads whichever response element the body holds. Each notification of a
 * pull is judged by reportsMotion, which checks topic, operation and data in that order.
 */
#include "onvif/EventMessages.h"

#include "onvif/XmlTree.h"

namespace gw::onvif {

namespace {

// No slash at the end: the actions below append theirs, and the same text serves as the XML
// namespace, which has to match exactly.
const QString kEventsNs = QStringLiteral("http://www.onvif.org/ver10/events/wsdl");
const QString kNotificationNs = QStringLiteral("http://docs.oasis-open.org/wsn/b-2");
const QString kAddressingNs = QStringLiteral("http://www.w3.org/2005/08/addressing");

// Text that is empty or fits neither form counts as absent. Times are brought to UTC:
// 10:00:00+02:00 becomes 08:00:00.
std::optional<QDateTime> dateTime(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) return std::nullopt;
  return t.toUTC();
}

// A topic such as "tns1:RuleEngine/CellMotionDetector/Motion", its prefixes dropped.
QString topicPath(QString topic) {
  QStringList parts = topic.trimmed().split(QLatin1Char('/'));
  // Without a colon lastIndexOf gives -1, so mid(0) keeps the whole part. The example above
  // becomes "ruleengine/cellmotiondetector/motion".
  for (QString& p : parts) p = p.mid(p.lastIndexOf(QLatin1Char(':')) + 1);
  return parts.join(QLatin1Char('/')).toLower();
}

// Expects the lower-case path from topicPath. Only the end is compared, so whatever stands before
// the detector does not matter; "cellmotiondetector/motion" does not end in "celldetector/motion",
// hence both are listed.
bool isMotionTopic(const QString& path) {
  return path.endsWith(QLatin1String("celldetector/motion")) ||
         path.endsWith(QLatin1String("cellmotiondetector/motion")) ||
         path.endsWith(QLatin1String("videosource/motionalarm"));
}

bool isTrue(const QString& value) {
  const QString v = value.trimmed().toLower();
  return v == u"true" || v == u"1";
}

// A notification that reports motion turning on.
bool reportsMotion(const XmlNode& notification) {
  if (!isMotionTopic(topicPath(notification.textAt({u"Topic"})))) return false;
  // The outer Message is the notification's wrapper, the inner one carries the operation and the
  // data.
  const XmlNode* message = notification.find({u"Message", u"Message"});
  if (!message) return false;
  if (message->attribute(u"PropertyOperation").compare(QLatin1String("Initialized"), Qt::CaseInsensitive) == 0)
    return false;
  const XmlNode* data = message->child(u"Data");
  if (!data) return false;
  // One true item is enough. Item names are compared with their case, unlike the topic.
  for (const XmlNode* item : data->childrenNamed(u"SimpleItem")) {
    const QString name = item->attribute(u"Name");
    if ((name == u"IsMotion" || name == u"State") && isTrue(item->attribute(u"Value"))) return true;
  }
  return false;
}

}  // namespace

// The tds prefix is not declared here, unlike tev and wsnt in the other bodies, so the envelope
// around this body has to declare it.
QString getEventCapabilitiesBody() {
  return QStringLiteral("<tds:GetCapabilities><tds:Category>Events</tds:Category></tds:GetCapabilities>");
}

// The lifetime is sent as a duration counted from the request, so the clocks need not agree: 60
// gives PT60S.
QString createPullPointSubscriptionBody(int terminationSeconds) {
  return QStringLiteral(
             "<tev:CreatePullPointSubscription xmlns:tev=\"%1\">"
             "<tev:InitialTerminationTime>PT%2S</tev:InitialTerminationTime></tev:CreatePullPointSubscription>")
      .arg(kEventsNs)
      .arg(terminationSeconds);
}

// The camera may hold its reply for timeoutSeconds when it has no messages, so the wait for the
// HTTP answer has to be longer than that.
QString pullMessagesBody(int timeoutSeconds, int messageLimit) {
  return QStringLiteral(
             "<tev:PullMessages xmlns:tev=\"%1\"><tev:Timeout>PT%2S</tev:Timeout>"
             "<tev:MessageLimit>%3</tev:MessageLimit></tev:PullMessages>")
      .arg(kEventsNs)
      .arg(timeoutSeconds)
      .arg(messageLimit);
}

// The body names no subscription; the address the request is sent to tells the camera which one is
// meant, as for Unsubscribe.
QString renewBody(int terminationSeconds) {
  return QStringLiteral("<wsnt:Renew xmlns:wsnt=\"%1\"><wsnt:TerminationTime>PT%2S</wsnt:TerminationTime></wsnt:Renew>")
      .arg(kNotificationNs)
      .arg(terminationSeconds);
}

QString unsubscribeBody() { return QStringLiteral("<wsnt:Unsubscribe xmlns:wsnt=\"%1\"/>").arg(kNotificationNs); }

QString createPullPointSubscriptionAction() {
  return kEventsNs + QStringLiteral("/EventPortType/CreatePullPointSubscriptionRequest");
}
QString pullMessagesAction() { return kEventsNs + QStringLiteral("/PullPointSubscription/PullMessagesRequest"); }
// The action lies under bw-2 while the body's elements are in b-2, so kNotificationNs cannot be
// its prefix.
QString renewAction() { return QStringLiteral("http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/RenewRequest"); }
QString unsubscribeAction() {
  return QStringLiteral("http://docs.oasis-open.org/wsn/bw-2/SubscriptionManager/UnsubscribeRequest");
}

QString addressingHeader(const QString& action, const QString& to) {
  // Escaped because an address may hold "&", which would break the XML. The three values go in by
  // one arg call, so a "%3" inside the action is not taken for a placeholder.
  return QStringLiteral("<wsa:Action xmlns:wsa=\"%1\">%2</wsa:Action><wsa:To xmlns:wsa=\"%1\">%3</wsa:To>")
      .arg(kAddressingNs, action.toHtmlEscaped(), to.toHtmlEscaped());
}

std::optional<EventReply> parseEventReply(QByteArrayView reply) {
  const std::optional<XmlNode> envelope = parseXml(reply);
  if (!envelope) return std::nullopt;
  const XmlNode* body = soapBody(*envelope);
  if (!body) return std::nullopt;
  EventReply out;
  // The assignment is meant: a fault is stored and returned with the other fields at their
  // defaults, which differs from no result at all.
  if ((out.fault = faultIn(*body))) return out;
  if (const XmlNode* c = body->child(u"GetCapabilitiesResponse"))
    out.eventsXAddr = c->textAt({u"Capabilities", u"Events", u"XAddr"});
  if (const XmlNode* s = body->child(u"CreatePullPointSubscriptionResponse")) {
    out.subscriptionAddress = s->textAt({u"SubscriptionReference", u"Address"});
    out.currentTime = dateTime(s->textAt({u"CurrentTime"}));
    out.terminationTime = dateTime(s->textAt({u"TerminationTime"}));
  }
  if (const XmlNode* r = body->child(u"RenewResponse")) {
    out.currentTime = dateTime(r->textAt({u"CurrentTime"}));
    out.terminationTime = dateTime(r->textAt({u"TerminationTime"}));
  }
  if (const XmlNode* p = body->child(u"PullMessagesResponse")) {
    // Set even when no message follows, so a quiet pull can be told from another kind of reply.
    out.pullAnswered = true;
    out.currentTime = dateTime(p->textAt({u"CurrentTime"}));
    out.terminationTime = dateTime(p->textAt({u"TerminationTime"}));
    for (const XmlNode* n : p->childrenNamed(u"NotificationMessage")) {
      // Of 300 notifications the first 256 are read; motion reported only in the rest is not seen.
      if (out.notifications >= kMaxNotifications) break;
      ++out.notifications;
      if (reportsMotion(*n)) out.motion = true;
    }
  }
  return out;
}

}  // namespace gw::onvif
