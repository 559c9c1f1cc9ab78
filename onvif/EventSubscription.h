#pragma once
// A camera's motion as its ONVIF event service reports it: a pull-point subscription made
// through the device service (its clock read first, so the UsernameToken carries the camera's
// time; the event service found by GetCapabilities, on the device's own host only), pulled with
// a bounded wait, renewed well before it ends, and unsubscribed when stopped. A subscription
// that fails or is lost is made again after the shared growing pauses; the pauses start short
// again once one has lasted kHealthy.
//
// Bounded whatever the camera does: every reply passes SoapCaller's size and time limits and
// the bounded XML reader, a pull starts at most every kMinPullInterval (a camera that answers
// pulls at once with a flood of messages costs a few small parses a second), and one pull
// reports motion at most once however many messages it holds.
//
// Main thread (or the thread that owns it); it never waits.
#include "onvif/SoapCaller.h"
#include "platform/Backoff.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <chrono>

namespace gw {
class Scheduler;
}

namespace gw::onvif {

class EventSubscription : public QObject {
  Q_OBJECT
 public:
  static constexpr int kTerminationSeconds = 60;  // asked for at every create and renew
  static constexpr int kPullSeconds = 5;          // how long a pull may wait for messages
  static constexpr int kMessageLimit = 32;
  static constexpr std::chrono::milliseconds kMinPullInterval{500};
  static constexpr std::chrono::seconds kHealthy{60};

  // `scheduler` times the renewals and the pauses before another try (the main loop when null).
  EventSubscription(const QUrl& deviceService, const Credentials& credentials, Scheduler* scheduler = nullptr,
                    QObject* parent = nullptr);
  ~EventSubscription() override;  // as stop()

  // Starts subscribing (again, after stop()).
  void start();
  // Ends the subscription: the camera is sent an Unsubscribe that nobody waits for, and
  // whatever is in flight or waiting to be tried again is called off. Nothing is reported after.
  void stop();

  bool isRunning() const { return running_; }
  bool isSubscribed() const { return subscribed_; }
  QUrl subscriptionAddress() const { return subscription_; }
  int renewals() const { return renewals_; }
  bool retryPending() const { return retryPending_; }
  std::chrono::milliseconds nextRetryPause() const { return retryPauses_.peek(); }
  // When the current subscription is to be renewed, from its making or last renewal.
  std::chrono::milliseconds renewAfter() const { return renewAfter_; }

 signals:
  void subscribed();                       // a pull point was made (after a loss, too)
  void motion();                           // a pull brought motion
  void lost(const QString& why);           // a subscription that was made ended; made again later
  void failed(const QString& why);         // a subscription could not be made; tried again later
  void refused(const QString& why);        // the camera turned the credentials down: not tried again
  void noEventService(const QString& why); // the camera offers no events: not tried again

 private:
  void readClock();
  void readCapabilities();
  void create();
  void pull();
  void pullSoon();
  void renew();
  void scheduleRenewal(const std::optional<QDateTime>& now, const std::optional<QDateTime>& termination);
  void unsubscribe();
  // A step went wrong: a made subscription is lost, an unmade one failed; tried again later.
  void trouble(const QString& why, const SoapCaller::Answer& answer);
  void retryAfterPause();
  // The camera refused the credentials or offers no events: not asked again (`signal` says why).
  void giveUp(void (EventSubscription::*signal)(const QString&), const QString& why);
  void end();  // calls off everything in flight and waiting

  SoapCaller* caller_;
  Scheduler* scheduler_;
  const QUrl deviceService_;
  QUrl eventService_;
  QUrl subscription_;
  bool running_ = false;
  bool subscribed_ = false;
  bool lossTold_ = false;
  std::chrono::steady_clock::time_point subscribedSince_{};
  int renewals_ = 0;
  std::chrono::milliseconds renewAfter_{0};
  int generation_ = 0;  // what belongs to an earlier subscription (or before a stop) is ignored
  Backoff retryPauses_;
  bool retryPending_ = false;
  QTimer pullTimer_;
  QElapsedTimer sinceLastPull_;
};

}  // namespace gw::onvif
