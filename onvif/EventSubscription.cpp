/*
 * Runs a chain of SOAP calls, each started from the reply handler of the one before: clock,
 * capabilities, create, and then pulls that follow one another while renewals run beside them on
 * the scheduler. Each reply handler of that chain first compares the generation_ it captured with
 * the current one, since end() raises the number to cut off whatever came before. A step that may
 * succeed later goes to trouble(), which starts the chain again from the clock after a pause; one
 * that will not goes to giveUp(), which leaves the object stopped until start().
 */
#include "onvif/EventSubscription.h"

#include "onvif/EventMessages.h"
#include "platform/Scheduler.h"

#include <QCoreApplication>

#include <algorithm>

namespace gw::onvif {

namespace {

using namespace std::chrono_literals;
const QString kDeviceNs = QStringLiteral("http://www.onvif.org/ver10/device/wsdl/");

// Camera text in a message: short and on one line.
QString shortText(QString text) {
  // Whitespace is collapsed before the cut, so the 120 characters are counted on the cleaned text;
  // with the ellipsis the result has at most 121.
  text = text.simplified();
  if (text.size() > 120) text = text.left(120) + QStringLiteral("…");
  return text;
}

// Credentials go only to the camera the user chose: another host's address is not followed.
bool onDeviceHost(const QUrl& address, const QUrl& device) {
  // The port is not compared, so an event service on another port of the same host is accepted.
  // The scheme must match, so an https device never leads to a plain http address.
  return address.isValid() && address.host() == device.host() && address.scheme() == device.scheme() &&
         (address.scheme() == u"http" || address.scheme() == u"https");
}

// A refusal can show in the answer itself or as a SOAP fault in its body; r may be empty when the
// body could not be parsed.
bool refusedBy(const SoapCaller::Answer& a, const std::optional<EventReply>& r) {
  return a.refused() || (r && r->fault && r->fault->isNotAuthorized());
}

QString noAnswer(const SoapCaller::Answer& a) {
  return QObject::tr("the camera did not answer (%1)").arg(shortText(a.errorString));
}

}  // namespace

EventSubscription::EventSubscription(const QUrl& deviceService, const Credentials& credentials, Scheduler* scheduler,
                                     QObject* parent)
    : QObject(parent), caller_(new SoapCaller(credentials, this)),
      scheduler_(scheduler ? scheduler : &Scheduler::mainLoop()), deviceService_(deviceService),
      retryPauses_(1000ms, 30000ms) {
  pullTimer_.setSingleShot(true);
  connect(&pullTimer_, &QTimer::timeout, this, &EventSubscription::pull);
}

// The Unsubscribe sent from here belongs to the application object, so it outlives this one.
EventSubscription::~EventSubscription() { stop(); }

void EventSubscription::start() {
  if (running_) return;
  running_ = true;
  lossTold_ = false;
  retryPauses_.reset();
  // Compared with itself, the address is tested only for validity and scheme; two empty hosts
  // would match, hence the separate host check.
  if (!onDeviceHost(deviceService_, deviceService_) || deviceService_.host().isEmpty())
    return giveUp(&EventSubscription::noEventService, tr("The camera's ONVIF address is not an http address."));
  readClock();
}

void EventSubscription::stop() {
  if (!running_) return;
  running_ = false;
  // end() clears subscribed_, so it is read first. subscription_ keeps its address, which
  // unsubscribe() still needs.
  const bool made = subscribed_;
  end();
  if (made) unsubscribe();
}

void EventSubscription::end() {
  // Callbacks handed to the scheduler are not cancelled; they find a changed number and return.
  // Raising it before abortAll() makes a handler that runs during the abort stale as well.
  ++generation_;
  caller_->abortAll();
  pullTimer_.stop();
  subscribed_ = false;
  retryPending_ = false;
}

// The UsernameToken is dated by the camera's clock; the clock is asked without credentials.
void EventSubscription::readClock() {
  const int generation = generation_;
  caller_->post(deviceService_, kDeviceNs + QStringLiteral("GetSystemDateAndTime"), getSystemDateAndTimeBody(),
                        false, [this, generation](const SoapCaller::Answer& a) {
                          if (generation != generation_) return;
                          if (!a.answered()) return trouble(noAnswer(a), a);
                          // A reply without a readable time is no failure: the offset stays as it
                          // was and the chain goes on. The offset is camera minus local time, so a
                          // camera at 12:00:05 when it is 12:00:00 here gives +5000.
                          if (const auto r = parseSoapReply(a.data); r && r->systemTimeUtc)
                            caller_->setClockOffsetMs(QDateTime::currentDateTimeUtc().msecsTo(*r->systemTimeUtc));
                          readCapabilities();
                        });
}

void EventSubscription::readCapabilities() {
  const int generation = generation_;
  caller_->post(
      deviceService_, kDeviceNs + QStringLiteral("GetCapabilities"), getEventCapabilitiesBody(), true,
      [this, generation](const SoapCaller::Answer& a) {
        if (generation != generation_) return;
        const std::optional<EventReply> r = parseEventReply(a.data);
        // Tested before answered(), so that a refusal ends the run instead of being tried again
        // with the same credentials.
        if (refusedBy(a, r)) return giveUp(&EventSubscription::refused, tr("The camera refused the user name or password."));
        if (!a.answered()) return trouble(noAnswer(a), a);
        if (!r) return trouble(tr("its answer to GetCapabilities could not be read"), a);
        const QUrl events(r->eventsXAddr);
        if (r->fault || r->eventsXAddr.isEmpty() || !onDeviceHost(events, deviceService_))
          return giveUp(&EventSubscription::noEventService,
                        r->eventsXAddr.isEmpty() || r->fault
                            ? tr("The camera offers no ONVIF events.")
                            : tr("The camera's event service is on another host; it is not used."));
        eventService_ = events;
        create();
      });
}

void EventSubscription::create() {
  const int generation = generation_;
  caller_->post(
      eventService_, createPullPointSubscriptionAction(), createPullPointSubscriptionBody(kTerminationSeconds), true,
      [this, generation](const SoapCaller::Answer& a) {
        if (generation != generation_) return;
        const std::optional<EventReply> r = parseEventReply(a.data);
        if (refusedBy(a, r)) return giveUp(&EventSubscription::refused, tr("The camera refused the user name or password."));
        if (!a.answered()) return trouble(noAnswer(a), a);
        // Must come before the general fault check below, which would treat this lasting condition
        // as a passing one and retry it.
        if (r && r->fault && r->fault->subcode.contains(QLatin1String("NotSupported")))
          return giveUp(&EventSubscription::noEventService, tr("The camera offers no pull-point subscription."));
        if (!r || r->fault || r->subscriptionAddress.isEmpty())
          return trouble(r && r->fault ? tr("the camera answered with an error: %1").arg(shortText(r->fault->reason))
                                       : tr("its answer to CreatePullPointSubscription could not be read"),
                         a);
        const QUrl address(r->subscriptionAddress);
        if (!onDeviceHost(address, deviceService_))
          return giveUp(&EventSubscription::noEventService, tr("The camera's pull point is on another host; it is not used."));
        subscription_ = address;
        // Set before the signal, so that a slot calling stop() finds a made subscription and the
        // camera gets its Unsubscribe.
        subscribed_ = true;
        subscribedSince_ = scheduler_->now();
        emit subscribed();
        if (generation != generation_) return;  // stopped by whoever heard it
        scheduleRenewal(r->currentTime, r->terminationTime);
        pull();
      },
      SoapCaller::kTimeoutMs, addressingHeader(createPullPointSubscriptionAction(), eventService_.toString()));
}

void EventSubscription::pull() {
  if (!subscribed_) return;
  const int generation = generation_;
  // Started when the pull is sent, so pullSoon() measures from one start to the next. The call may
  // take (5 + 3) * 1000 = 8000 ms, which leaves a camera that uses the whole 5-second wait 3 more
  // to answer.
  sinceLastPull_.start();
  caller_->post(
      subscription_, pullMessagesAction(), pullMessagesBody(kPullSeconds, kMessageLimit), true,
      [this, generation](const SoapCaller::Answer& a) {
        if (generation != generation_) return;
        const std::optional<EventReply> r = parseEventReply(a.data);
        if (!a.answered()) return trouble(noAnswer(a), a);
        // A refused log-in is not singled out here: the retry comes to GetCapabilities again,
        // where a refusal ends the run.
        if (!r || r->fault || !r->pullAnswered)
          return trouble(r && r->fault ? tr("the camera answered a pull with an error: %1").arg(shortText(r->fault->reason))
                                       : tr("its answer to PullMessages could not be read"),
                         a);
        // Every one of its messages at once: one pull is one motion at most.
        if (r->motion) emit motion();
        // A slot on motion() may have called stop(); without this second check pulling would be
        // scheduled again.
        if (generation != generation_) return;
        pullSoon();
      },
      (kPullSeconds + 3) * 1000, addressingHeader(pullMessagesAction(), subscription_.toString()));
}

// A camera that answers every pull at once (a flood of messages, or none and no wait) is asked
// at most every kMinPullInterval.
void EventSubscription::pullSoon() {
  const qint64 since = sinceLastPull_.elapsed();
  if (since >= kMinPullInterval.count()) {
    pull();
    return;
  }
  // For an answer after 120 ms the timer runs 380 ms; one that took 500 ms or more is followed by
  // the next pull at once.
  pullTimer_.start(int(kMinPullInterval.count() - since));
}

void EventSubscription::scheduleRenewal(const std::optional<QDateTime>& now, const std::optional<QDateTime>& termination) {
  // In the camera's own clock, so an offset between the clocks does not matter.
  qint64 remaining = kTerminationSeconds * 1000;
  if (now && termination) remaining = now->msecsTo(*termination);
  // Half the remaining time leaves room for a slow reply. Without both times 60000 ms is assumed,
  // giving 30000. A termination already past gives a negative value, raised to 1000 so that
  // renewals cannot spin; twenty minutes would give 600000, cut to 300000.
  renewAfter_ = std::chrono::milliseconds(std::clamp<qint64>(remaining / 2, 1000, 300000));
  const int generation = generation_;
  scheduler_->after(renewAfter_, this, [this, generation] {
    if (generation == generation_ && subscribed_) renew();
  });
}

// Pulls go on while this is in flight. A failure here goes through trouble(), whose end() calls
// off the pull too.
void EventSubscription::renew() {
  const int generation = generation_;
  caller_->post(
      subscription_, renewAction(), renewBody(kTerminationSeconds), true,
      [this, generation](const SoapCaller::Answer& a) {
        if (generation != generation_) return;
        const std::optional<EventReply> r = parseEventReply(a.data);
        if (!a.answered()) return trouble(noAnswer(a), a);
        if (!r || r->fault)
          return trouble(r && r->fault ? tr("the camera refused to renew it: %1").arg(shortText(r->fault->reason))
                                       : tr("its answer to Renew could not be read"),
                         a);
        // Not reset by start() or a new subscription, so it counts over the object's whole life.
        ++renewals_;
        scheduleRenewal(r->currentTime, r->terminationTime);
      },
      SoapCaller::kTimeoutMs, addressingHeader(renewAction(), subscription_.toString()));
}

// Sent on its own, not waited for: the subscription ends with the program or the alarm, and a
// camera that never hears of it lets it run out by itself within kTerminationSeconds.
void EventSubscription::unsubscribe() {
  QObject* owner = QCoreApplication::instance();
  if (!owner || !subscription_.isValid()) return;
  // A caller of its own is needed because caller_ is a child of this object and goes with it when
  // the destructor is what stopped it. The clock offset is copied so that the token still carries
  // the camera's time.
  auto* farewell = new SoapCaller(caller_->credentials(), owner);
  farewell->setClockOffsetMs(caller_->clockOffsetMs());
  farewell->post(
      subscription_, unsubscribeAction(), unsubscribeBody(), true,
      [farewell](const SoapCaller::Answer&) { farewell->deleteLater(); }, 3000,
      addressingHeader(unsubscribeAction(), subscription_.toString()));
  // Frees the caller even if its handler has not. With farewell as context, the timer does nothing
  // once the caller is gone.
  QTimer::singleShot(7000, farewell, &QObject::deleteLater);
}

// The state is settled before the signal goes out, so a slot may call start() again from inside
// it.
void EventSubscription::giveUp(void (EventSubscription::*signal)(const QString&), const QString& why) {
  end();
  running_ = false;
  emit(this->*signal)(why);
}

void EventSubscription::trouble(const QString& why, const SoapCaller::Answer&) {
  const bool made = subscribed_;
  end();
  if (made) {
    // A subscription lost after 20 s leaves the pauses growing and, if a loss was already told, is
    // not reported again; one that lasted 60 s or more resets both. A camera that keeps dropping
    // young subscriptions thus causes one lost(), not a stream of them.
    if (scheduler_->now() - subscribedSince_ >= kHealthy) {
      retryPauses_.reset();
      lossTold_ = false;
    }
    if (!lossTold_) {
      lossTold_ = true;
      emit lost(why);
    }
  } else {
    emit failed(why);
  }
  // running_ is false here when a slot on lost() or failed() called stop().
  if (running_ && !retryPending_) retryAfterPause();
}

void EventSubscription::retryAfterPause() {
  const auto pause = retryPauses_.nextPause();
  retryPending_ = true;
  const int generation = generation_;
  scheduler_->after(pause, this, [this, generation] {
    if (generation != generation_ || !running_ || !retryPending_) return;
    retryPending_ = false;
    // Starting from the clock again picks up a camera whose time or event address has changed
    // since.
    readClock();
  });
}

}  // namespace gw::onvif
