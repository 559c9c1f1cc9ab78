#pragma once
// The event calls Gridwatch makes to a camera's ONVIF event service for its motion alarm (the
// pull-point subscription: create, pull, renew, unsubscribe) and the parser of their replies.
// Motion is read from the usual motion topics: the cell motion detector's "IsMotion" and the
// video source's motion alarm "State"; a message that reports either turning true is motion.
// Messages that only describe the state at the start of a subscription ("Initialized") are not:
// they tell what happened before Gridwatch listened, and a camera whose state is stuck would
// raise an alarm at every new subscription.
#include "onvif/SoapMessages.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>

#include <optional>

namespace gw::onvif {

// Notifications of one pull that are read; the rest of a long reply is passed over.
constexpr int kMaxNotifications = 256;

QString getEventCapabilitiesBody();
QString createPullPointSubscriptionBody(int terminationSeconds);
QString pullMessagesBody(int timeoutSeconds, int messageLimit);
QString renewBody(int terminationSeconds);
QString unsubscribeBody();

// The SOAP actions of the calls, and the WS-Addressing header that names the action and the
// address a request goes to (cameras route pull-point requests by it).
QString createPullPointSubscriptionAction();
QString pullMessagesAction();
QString renewAction();
QString unsubscribeAction();
QString addressingHeader(const QString& action, const QString& to);

struct EventReply {
  std::optional<SoapFault> fault;
  QString eventsXAddr;          // GetCapabilities: the event service
  QString subscriptionAddress;  // CreatePullPointSubscription: where to pull, renew, unsubscribe
  std::optional<QDateTime> currentTime;      // the camera's clock when it answered
  std::optional<QDateTime> terminationTime;  // when the subscription ends unless renewed
  bool pullAnswered = false;    // a PullMessages answer (with or without messages)
  int notifications = 0;        // messages read from it (at most kMaxNotifications)
  bool motion = false;          // one of them reports motion starting
};
// Nothing when the reply is not a SOAP envelope within the limits.
std::optional<EventReply> parseEventReply(QByteArrayView reply);

}  // namespace gw::onvif
