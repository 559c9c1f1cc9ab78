// A camera's ONVIF motion events through a pull-point subscription: against the camera
// simulator's event service on loopback (UsernameToken with the camera's clock off, HTTP
// Digest, a subscription granted for two seconds at a time, a simulator that goes away and
// comes back on its ports, a camera without events, a wrong password), and a scripted camera
// whose pulls flood or never end.
#include "CamsimProcess.h"
#include "onvif/EventMessages.h"
#include "onvif/EventSubscription.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

using namespace gw::onvif;
using gw::test::CamsimOptions;
using gw::test::CamsimProcess;

namespace {

// Runs Qt's event loop on the calling thread until done() holds or the time is up, because the
// signals and sockets under test make progress only while events are processed. The last call of
// done() counts a condition that the final round of events has met.
bool waitFor(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// The condition never holds, so events run for the full time. Used to show that nothing more
// arrives, where a plain sleep would hold back the very signals being looked for.
void settle(int ms) {
  waitFor([] { return false; }, ms);
}

// What a subscription reported.
struct Heard {
  // The connections have `context` as their receiver and end with it. The tests declare this
  // object after its subscription, so it is destroyed first, and a signal sent while the
  // subscription goes away finds no dangling `this`.
  explicit Heard(EventSubscription& s) {
    QObject::connect(&s, &EventSubscription::subscribed, &context, [this] { ++subscribed; });
    QObject::connect(&s, &EventSubscription::motion, &context, [this] { ++motion; });
    QObject::connect(&s, &EventSubscription::lost, &context, [this](const QString& w) { lost << w; });
    QObject::connect(&s, &EventSubscription::failed, &context, [this](const QString& w) { failed << w; });
    QObject::connect(&s, &EventSubscription::refused, &context, [this](const QString& w) { refused << w; });
    QObject::connect(&s, &EventSubscription::noEventService, &context, [this](const QString& w) { noEvents << w; });
  }
  QObject context;
  int subscribed = 0;
  int motion = 0;
  QStringList lost, failed, refused, noEvents;
};

// The ONVIF service is expected 100 above the camera's own port: 8554 gives 8654.
QUrl serviceOf(const CamsimProcess& cams) {
  return QUrl(QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(cams.port(1) + 100));
}

TEST(EventSubscription, MotionCommandsArriveOnceEachWithEitherKindOfAuthentication) {
  for (const char* auth : {"usernametoken", "digest"}) {
    SCOPED_TRACE(auth);
    // The password holds a colon and an at sign on purpose: a colon separates the fields of the
    // string that HTTP Digest hashes, and both are separators in a URL.
    CamsimProcess cams(CamsimOptions{.cameras = 1, .user = "viewer", .password = "s3cr:t@x", .audio = "none",
                                     .extraArgs = {"--onvif", "--onvif-auth", auth, "--onvif-clock-offset", "-5400"}});
    ASSERT_TRUE(cams.ready()) << cams.error();
    EventSubscription events(serviceOf(cams), {"viewer", "s3cr:t@x"});
    Heard heard(events);
    events.start();
    ASSERT_TRUE(waitFor([&] { return heard.subscribed == 1; }, 10000))
        << heard.failed.join("; ").toStdString() << heard.refused.join("; ").toStdString();
    // Each command is awaited before the next is sent. A pull reports one motion however many
    // messages it holds, so commands sent together could arrive as a single motion.
    for (int i = 1; i <= 3; ++i) {
      ASSERT_TRUE(cams.triggerMotion(1));
      ASSERT_TRUE(waitFor([&] { return heard.motion == i; }, 5000)) << i;
    }
    // The waits above end as soon as the count is reached; a second report of the same command
    // would show only in this extra time.
    settle(600);
    EXPECT_EQ(heard.motion, 3);
    EXPECT_EQ(cams.clients(1)->onvifSubscriptions, 1);
    events.stop();
    // The simulator's own count tells that the subscription was ended there too, and not merely
    // forgotten on this side. Events must keep running for that request to get out.
    EXPECT_TRUE(waitFor([&] { return cams.clients(1)->onvifSubscriptions == 0; }, 5000)) << "unsubscribed when stopped";
    ASSERT_TRUE(cams.triggerMotion(1));
    settle(300);
    EXPECT_EQ(heard.motion, 3) << "nothing after the stop";
    EXPECT_TRUE(heard.lost.isEmpty() && heard.failed.isEmpty());
  }
}

TEST(EventSubscription, RenewsBeforeItEndsAndSubscribesAgainWhenTheCameraComesBack) {
  CamsimOptions options{.cameras = 1, .audio = "none", .extraArgs = {"--onvif", "--onvif-grant-seconds", "2"}};
  // Held by pointer so that the simulator can be ended and started again in the middle of the
  // test.
  auto cams = std::make_unique<CamsimProcess>(options);
  ASSERT_TRUE(cams->ready()) << cams->error();
  EventSubscription events(serviceOf(*cams), {"admin", "admin"});
  Heard heard(events);
  events.start();
  ASSERT_TRUE(waitFor([&] { return heard.subscribed == 1; }, 10000));
  EXPECT_EQ(events.renewAfter(), std::chrono::milliseconds(1000)) << "half of the two seconds granted";
  // More than twice the two seconds granted, so a subscription that is not renewed would have run
  // out. One renewal per second makes about four; three are asked for, to leave room on a slow
  // machine.
  settle(4500);
  const auto c = cams->clients(1);
  EXPECT_GE(c->onvifRenewals, 3);
  EXPECT_EQ(c->onvifSubscriptions, 1) << "renewed, never run out";
  // Still one creation: the same subscription was extended, not replaced by a new one.
  EXPECT_EQ(c->onvifCreated, 1);
  ASSERT_TRUE(cams->triggerMotion(1));
  ASSERT_TRUE(waitFor([&] { return heard.motion == 1; }, 5000));

  // The camera reboots: the simulator ends and starts again on the same ports.
  options.basePort = cams->port(1);
  // Ends the simulator and frees its ports for the next one. The base port had to be read before
  // this, since `cams` is null afterwards.
  cams.reset();
  ASSERT_TRUE(waitFor([&] { return !heard.lost.isEmpty(); }, 15000));
  EXPECT_EQ(heard.lost.size(), 1);
  settle(2500);  // a few tries while nobody answers
  EXPECT_EQ(heard.lost.size(), 1) << "told once per loss";
  cams = std::make_unique<CamsimProcess>(options);
  ASSERT_TRUE(cams->ready()) << cams->error();
  // The same subscription object recovers without a second start(). The long limit leaves room for
  // the pauses between its tries.
  ASSERT_TRUE(waitFor([&] { return heard.subscribed == 2; }, 40000)) << heard.failed.join("; ").toStdString();
  ASSERT_TRUE(cams->triggerMotion(1));
  ASSERT_TRUE(waitFor([&] { return heard.motion == 2; }, 5000));
  events.stop();
}

TEST(EventSubscription, ACameraWithoutEventsOrRefusingThePasswordIsNotAskedAgain) {
  CamsimProcess plain(CamsimOptions{.cameras = 1, .audio = "none", .extraArgs = {"--onvif", "--onvif-no-events"}});
  ASSERT_TRUE(plain.ready()) << plain.error();
  {
    EventSubscription events(serviceOf(plain), {"admin", "admin"});
    Heard heard(events);
    events.start();
    ASSERT_TRUE(waitFor([&] { return !heard.noEvents.isEmpty(); }, 10000));
    EXPECT_EQ(heard.noEvents.first(), "The camera offers no ONVIF events.");
    // Neither running nor waiting to retry: nothing is left that could ask this camera again.
    EXPECT_FALSE(events.isRunning());
    EXPECT_FALSE(events.retryPending());
  }
  CamsimProcess cams(CamsimOptions{.cameras = 1, .audio = "none", .extraArgs = {"--onvif"}});
  ASSERT_TRUE(cams.ready()) << cams.error();
  EventSubscription events(serviceOf(cams), {"admin", "wrong"});
  Heard heard(events);
  events.start();
  ASSERT_TRUE(waitFor([&] { return !heard.refused.isEmpty(); }, 10000));
  EXPECT_EQ(heard.refused.first(), "The camera refused the user name or password.");
  EXPECT_FALSE(events.retryPending());
  // The refusal came before a subscription was made at the camera.
  EXPECT_EQ(cams.clients(1)->onvifCreated, 0);
}

// A scripted camera: the clock, the capabilities and the subscription answered as a camera
// does, each pull as the case asks: at once with `messages` motion messages (a flood), or with a
// body that never ends.
class HostileEventCamera {
 public:
  enum class Pull { Flood, Endless };
  // Listens on a free port that the system picks, which service() reads back. The camera lives on
  // the test's own thread, so it answers only while waitFor() or settle() runs, and its counters
  // need no lock.
  explicit HostileEventCamera(Pull pull) : pull_(pull) {
    server_.listen(QHostAddress::LocalHost);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // Several connections may be waiting behind one signal, so the queue is emptied each time.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { answer(s); });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QUrl service() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(server_.serverPort())); }
  int pulls = 0;
  // Filler bytes handed to write(), summed over the connections. Part of them may still be queued
  // here or in the system, so this is an upper bound on what the reader took.
  qint64 sent = 0;

 private:
  static QByteArray envelope(const QByteArray& body) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\"><s:Body>" + body +
           "</s:Body></s:Envelope>";
  }
  // One reply per connection. disconnectFromHost() closes only after the queued bytes are written,
  // so a large flood reply is not cut short.
  void send(QTcpSocket* s, const QByteArray& body) {
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nConnection: close\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\n\r\n" + body);
    s->disconnectFromHost();
  }
  // Called for each piece that arrives: collects the request until its head and the announced body
  // are complete, then chooses the reply by the operation named in the body. The path is not
  // looked at, so the addresses handed out below can all lead back to this server.
  void answer(QTcpSocket* s) {
    QByteArray& request = requests_[s];
    request += s->readAll();
    const int head = request.indexOf("\r\n\r\n");
    if (head < 0) return;
    // Header names ignore case, hence the lowered copy for the search. 15 is the length of
    // "content-length:"; from " 345\r\nHost: " the trim and the cut at the first carriage return
    // leave "345".
    const int length = request.mid(request.toLower().indexOf("content-length:") + 15, 12).trimmed().split('\r').first().toInt();
    if (request.size() < head + 4 + length) return;
    const QByteArray body = request.mid(head + 4);
    // `request` refers into the hash and is invalid from here on; `body` is a copy taken before.
    requests_.remove(s);
    const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server_.serverPort());
    // The reply carries no time, so the subscription has to manage without the camera's clock.
    if (body.contains("GetSystemDateAndTime")) return send(s, envelope("<GetSystemDateAndTimeResponse/>"));
    if (body.contains("GetCapabilities"))
      return send(s, envelope("<GetCapabilitiesResponse><Capabilities><Events><XAddr>" + base +
                              "/events</XAddr></Events></Capabilities></GetCapabilitiesResponse>"));
    if (body.contains("CreatePullPointSubscription"))
      return send(s, envelope("<CreatePullPointSubscriptionResponse><SubscriptionReference><Address>" + base +
                              "/sub/1</Address></SubscriptionReference></CreatePullPointSubscriptionResponse>"));
    // Any other request gets a harmless answer and does not count as a pull.
    if (!body.contains("PullMessages")) return send(s, envelope("<Answer/>"));
    ++pulls;
    const QByteArray motion =
        "<NotificationMessage><Topic>tns1:RuleEngine/CellMotionDetector/Motion</Topic><Message><Message "
        "PropertyOperation=\"Changed\"><Data><SimpleItem Name=\"IsMotion\" Value=\"true\"/></Data></Message></Message>"
        "</NotificationMessage>";
    if (pull_ == Pull::Flood) {
      QByteArray many;
      // 44 above the parser's cap, so each flood reply holds more than may be counted.
      for (int i = 0; i < kMaxNotifications + 44; ++i) many += motion;
      return send(s, envelope("<PullMessagesResponse>" + many + "</PullMessagesResponse>"));
    }
    // Without a Content-Length the body lasts until the connection closes. Dropping 20 of the 22
    // closing characters leaves the envelope open.
    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\n\r\n" + envelope("<PullMessagesResponse>").chopped(20));
    // Adds 64 KiB when less than that is waiting, so under 128 KiB is queued here and `sent`
    // follows the reader's pace. The stop at 64 MiB is twice what the test allows, so a reader
    // without a cap would be noticed.
    auto more = [this, s] {
      if (s->bytesToWrite() < 65536 && sent < (64 << 20)) sent += s->write(QByteArray(65536, ' '));
    };
    QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
    more();
  }
  Pull pull_;
  QTcpServer server_;
  // What has arrived of each connection's request so far; the entry goes once the request is
  // complete.
  QHash<QTcpSocket*, QByteArray> requests_;
};

TEST(EventSubscription, AFloodOfMessagesOrAnEndlessPullStaysBounded) {
  {
    HostileEventCamera camera(HostileEventCamera::Pull::Flood);
    EventSubscription events(camera.service(), {"admin", "admin"});
    Heard heard(events);
    events.start();
    ASSERT_TRUE(waitFor([&] { return heard.subscribed == 1; }, 10000)) << heard.failed.join("; ").toStdString();
    settle(3000);
    // A pull at most every half second, each one motion however many messages it holds.
    EXPECT_LE(camera.pulls, 8);
    // The lower limit shows that pulling goes on after a flood; a subscription that gave up after
    // the first reply would pass the upper limit too.
    EXPECT_GE(camera.pulls, 3);
    EXPECT_EQ(heard.motion, camera.pulls);
    EXPECT_TRUE(heard.lost.isEmpty());
  }
  HostileEventCamera camera(HostileEventCamera::Pull::Endless);
  EventSubscription events(camera.service(), {"admin", "admin"});
  Heard heard(events);
  events.start();
  ASSERT_TRUE(waitFor([&] { return !heard.lost.isEmpty(); }, 30000));
  // A reply that never completes must not be reported as motion, nor keep the subscription waiting
  // for good.
  EXPECT_EQ(heard.motion, 0);
  EXPECT_LT(camera.sent, 32 << 20) << "the pull was cut off near the reply cap";
  EXPECT_TRUE(events.retryPending()) << "subscribed again after a pause";
}

TEST(EventMessages, ReadsMotionFromTheUsualTopicsOnly) {
  // The places are filled by number, not by position: the operation is the fourth argument
  // although it stands before the item's name and value.
  const auto notification = [](const char* topic, const char* item, const char* value, const char* operation) {
    return QStringLiteral("<wsnt:NotificationMessage><wsnt:Topic>%1</wsnt:Topic><wsnt:Message><tt:Message "
                          "PropertyOperation=\"%4\"><tt:Data><tt:SimpleItem Name=\"%2\" Value=\"%3\"/></tt:Data>"
                          "</tt:Message></wsnt:Message></wsnt:NotificationMessage>")
        .arg(topic, item, value, operation);
  };
  // "1" counts as true like "true". "Initialized" tells the state when the subscription began, not
  // a change, so it is no motion even with a true value. A digital input is another topic. With no
  // messages the reply is still a valid answer to a pull, just without motion.
  const struct {
    QString messages;
    bool motion;
  } cases[] = {
      {notification("tns1:RuleEngine/CellMotionDetector/Motion", "IsMotion", "true", "Changed"), true},
      {notification("tns1:VideoSource/MotionAlarm", "State", "1", "Changed"), true},
      {notification("tns1:RuleEngine/CellMotionDetector/Motion", "IsMotion", "false", "Changed"), false},
      {notification("tns1:RuleEngine/CellMotionDetector/Motion", "IsMotion", "true", "Initialized"), false},
      {notification("tns1:Device/Trigger/DigitalInput", "LogicalState", "true", "Changed"), false},
      {notification("tns1:VideoSource/MotionAlarm", "State", "true", "Changed").repeated(kMaxNotifications + 50), true},
      {QString(), false},
  };
  for (const auto& c : cases) {
    // The prefixes are bound to made-up namespaces ("e", "n", "t"), so the reply can be read only
    // by a parser that goes by local names.
    const QByteArray reply =
        ("<s:Envelope xmlns:s=\"http://www.w3.org/2003/05/soap-envelope\" xmlns:tev=\"e\" xmlns:wsnt=\"n\" "
         "xmlns:tt=\"t\"><s:Body><tev:PullMessagesResponse><tev:CurrentTime>2030-01-02T03:04:05Z</tev:CurrentTime>"
         "<tev:TerminationTime>2030-01-02T03:05:05Z</tev:TerminationTime>" +
         c.messages + "</tev:PullMessagesResponse></s:Body></s:Envelope>")
            .toUtf8();
    const auto r = parseEventReply(reply);
    ASSERT_TRUE(r) << c.messages.left(200).toStdString();
    EXPECT_TRUE(r->pullAnswered);
    EXPECT_EQ(r->motion, c.motion) << c.messages.left(200).toStdString();
    EXPECT_LE(r->notifications, kMaxNotifications);
    // From 03:04:05 to 03:05:05; the two times are compared with each other, never with the local
    // clock.
    EXPECT_EQ(r->currentTime->secsTo(*r->terminationTime), 60);
  }
}

}  // namespace
