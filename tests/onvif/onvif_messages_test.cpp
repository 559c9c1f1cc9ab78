// The ONVIF library's parsers and merge, without a network: ProbeMatches and SOAP replies as
// cameras send them (and as hostile ones do), the directory that merges replies, and requests
// built here checked by the simulator's own, separately written, UsernameToken check.
#include "OnvifSoap.h"
#include "onvif/cli/TerminalText.h"
#include "onvif/AnswerBudget.h"
#include "onvif/DeviceDirectory.h"
#include "onvif/SoapMessages.h"
#include "onvif/WsDiscoveryMessages.h"
#include "onvif/XmlTree.h"

#include <gtest/gtest.h>

#include <QDateTime>

using namespace gw::onvif;

namespace {

// Wraps the matches in a complete envelope. `relatesTo` stands in the header, once per reply, and
// the parser hands it on with the matches it returns.
QByteArray probeMatches(const QString& matches, const QString& relatesTo = QStringLiteral("urn:uuid:1")) {
  return QStringLiteral(
             "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\" "
             "xmlns:a=\"http://schemas.xmlsoap.org/ws/2004/08/addressing\" "
             "xmlns:d=\"http://schemas.xmlsoap.org/ws/2005/04/discovery\"><e:Header><a:RelatesTo>%1</a:RelatesTo>"
             "</e:Header><e:Body><d:ProbeMatches>%2</d:ProbeMatches></e:Body></e:Envelope>")
      .arg(relatesTo, matches)
      .toUtf8();
}

// The service addresses are the second argument but the last element. A single arg() call fills
// the places in one pass, so a "%20" inside a scope goes in untouched. The prefixes in the types
// stand in plain text, where XML does not need them declared.
QString match(const QString& endpoint, const QString& xaddrs, const QString& types = QStringLiteral("dn:NetworkVideoTransmitter"),
              const QString& scopes = QString()) {
  return QStringLiteral(
             "<d:ProbeMatch><a:EndpointReference><a:Address>%1</a:Address></a:EndpointReference>"
             "<d:Types>%2</d:Types><d:Scopes>%3</d:Scopes><d:XAddrs>%4</d:XAddrs></d:ProbeMatch>")
      .arg(endpoint, types, scopes, xaddrs);
}

TEST(ProbeMatches, ReadsEndpointTypesScopesAndServiceAddresses) {
  // The addresses come with a leading blank, a line break and an ftp entry: they are split at any
  // white space before the scheme is checked. Of the three matches the middle one has an empty
  // endpoint, which leaves two.
  const auto parsed = parseProbeMatches(probeMatches(
      match("urn:uuid:a", " http://192.0.2.11/onvif/device_service\n https://192.0.2.11/x ftp://192.0.2.11/y ",
            "dn:NetworkVideoTransmitter tds:Device",
            "onvif://www.onvif.org/name/Front%20Door onvif://www.onvif.org/hardware/IPC-1 "
            "onvif://www.onvif.org/location/Hall") +
      match("", "http://192.0.2.12/") + match("urn:uuid:b", "http://192.0.2.13/")));
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->size(), 2) << "a match without an endpoint reference is dropped";
  const ProbeMatch& m = parsed->first();
  EXPECT_EQ(m.endpoint, "urn:uuid:a");
  EXPECT_EQ(m.relatesTo, "urn:uuid:1");
  EXPECT_TRUE(m.isVideoTransmitter());
  EXPECT_EQ(m.xaddrs, QStringList({"http://192.0.2.11/onvif/device_service", "https://192.0.2.11/x"}))
      << "only http(s) addresses are kept";
  // "Front%20Door" comes back percent-decoded.
  EXPECT_EQ(m.scopeValue("name"), "Front Door");
  EXPECT_EQ(m.scopeValue("hardware"), "IPC-1");
  EXPECT_EQ(m.scopeValue("location"), "Hall");
  // A scope the camera did not send gives an empty string, not an error.
  EXPECT_EQ(m.scopeValue("country"), "");
}

TEST(ProbeMatches, RefusesWhatIsNotABoundedProbeMatches) {
  // Well-formed XML, refused for its forty levels of nesting.
  const QByteArray deep = QByteArray("<a>").repeated(40) + QByteArray("</a>").repeated(40);
  // Entities that refer to other entities let a short document grow when it is expanded; here
  // "&y;" stands for forty characters.
  const QByteArray entities =
      "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;\">]>"
      "<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><ProbeMatches>&y;</ProbeMatches>"
      "</e:Body></e:Envelope>";
  // The match in front would be accepted by itself; the 70000 characters after it make the reply
  // too large.
  const QByteArray huge = probeMatches(match("urn:uuid:a", "http://192.0.2.11/") + QString(70000, 'x'));
  // Each of these must give no result at all, which is different from an empty list. The last one
  // is a sound envelope whose body is some other message.
  for (const QByteArray& bad :
       {QByteArray(), QByteArray("not xml"), deep, entities, huge, probeMatches("<d:Unclosed>"),
        QByteArray("<e:Envelope xmlns:e=\"x\"><e:Body><Hello/></e:Body></e:Envelope>")})
    EXPECT_FALSE(parseProbeMatches(bad)) << bad.left(80).toStdString();
  // Counts are capped: a reply with many matches yields at most kMaxMatchesPerReply.
  QString many;
  // Too many matches do not make a reply bad: it is accepted and the surplus is left out.
  for (int i = 0; i < 100; ++i) many += match(QStringLiteral("urn:uuid:%1").arg(i), "http://192.0.2.11/");
  EXPECT_EQ(parseProbeMatches(probeMatches(many))->size(), kMaxMatchesPerReply);
}

TEST(DeviceDirectory, MergesByEndpointAndByAddressAndStaysBounded) {
  DeviceDirectory d;
  // Goes through the real parser and uses the endpoint as the name too, so a device's name tells
  // which reply its details came from.
  auto one = [](const QString& endpoint, const QString& xaddr, const QString& types = "dn:NetworkVideoTransmitter") {
    return parseProbeMatches(probeMatches(match(endpoint, xaddr, types, "onvif://www.onvif.org/name/" + endpoint)))
        ->first();
  };
  // add() tells whether the answer was taken in, not whether the device is new: the next three
  // calls return true as well, yet lead to this same entry.
  EXPECT_TRUE(d.add("192.0.2.11", one("urn:uuid:a", "http://192.0.2.11/a")));
  EXPECT_TRUE(d.add("192.0.2.11", one("urn:uuid:a", "http://192.0.2.11/a")));   // answered twice
  EXPECT_TRUE(d.add("192.0.2.11", one("urn:uuid:other", "http://192.0.2.11/b")));  // same host
  EXPECT_TRUE(d.add("192.0.2.99", one("urn:uuid:a", "http://192.0.2.99/a")));   // same device, other address
  EXPECT_FALSE(d.add("192.0.2.12", one("urn:uuid:c", "http://192.0.2.12/", "tds:Device")));  // not a camera
  EXPECT_TRUE(d.add("192.0.2.13", one("urn:uuid:d", "http://192.0.2.13/", "")));  // no types given
  // The first four answers share an endpoint or a sender and make one device; "urn:uuid:d" is the
  // second.
  ASSERT_EQ(d.devices().size(), 2u);
  const FoundDevice& a = d.devices()[0];
  EXPECT_EQ(a.name, "urn:uuid:a") << "the first reply's details stay";
  EXPECT_EQ(a.xaddrs.size(), 3);
  EXPECT_EQ(a.deviceService(), QUrl("http://192.0.2.11/a"));
  for (int i = 0; i < 1000; ++i)
    d.add(QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250), one(QStringLiteral("urn:uuid:x%1").arg(i), "http://10.0.0.1/"));
  EXPECT_EQ(d.devices().size(), DeviceDirectory::kMaxDevices);
}

// Under a flood the cap goes to the answers most like a camera here: one from an address that
// is its own service host ranks above one naming another host, on-link above foreign, an
// answer to this Probe above one to none; equals keep the first come; a better answer takes
// the place of the latest worst one, and of the details a stranger gave for the address.
TEST(DeviceDirectory, AFloodCannotFillTheCapBeforeABetterRankedCamera) {
  // Here the name is separate from the endpoint, so that the test can see whose details a device
  // shows.
  auto one = [](const QString& endpoint, const QString& xaddr, const QString& name = "Flood") {
    return parseProbeMatches(probeMatches(match(endpoint, xaddr, "dn:NetworkVideoTransmitter",
                                                "onvif://www.onvif.org/name/" + name)))
        ->first();
  };
  const ProbeMatch ownHost = one("urn:uuid:r", "http://192.0.2.11/onvif/device_service");
  // Lower is better and 0 is best. The two flags say whether the sender is on-link and whether it
  // answers this Probe.
  EXPECT_EQ(DeviceDirectory::rankOf("192.0.2.11", ownHost, {true, true}), 0);
  // Being on-link outweighs answering this Probe.
  EXPECT_LT(DeviceDirectory::rankOf("192.0.2.11", ownHost, {true, false}),
            DeviceDirectory::rankOf("192.0.2.11", ownHost, {false, true}));
  EXPECT_LT(DeviceDirectory::rankOf("192.0.2.11", ownHost, {false, false}),
            DeviceDirectory::rankOf("192.0.2.12", ownHost, {true, true}));

  DeviceDirectory d;
  // A stranger answers first from the camera's address, naming another host.
  EXPECT_TRUE(d.add("192.0.2.11", one("urn:uuid:fake", "http://10.9.9.9/x", "Fake")));
  // Then foreigners that each name one other host.
  for (int i = 0; d.devices().size() < DeviceDirectory::kMaxDevices; ++i)
    d.add(QStringLiteral("10.1.%1.%2").arg(i / 200).arg(i % 200), one(QStringLiteral("urn:uuid:f%1").arg(i), "http://10.0.0.1/"),
          {false, true});
  // Filling the table up to the cap loses nothing.
  EXPECT_EQ(d.dropped(), 0u);
  EXPECT_FALSE(d.add("10.2.0.1", one("urn:uuid:late", "http://10.0.0.1/"), {false, true})) << "an equal comes too late";
  // The count rises by one for an answer turned away and, further down, by one for a device that
  // had to make room.
  EXPECT_EQ(d.dropped(), 1u);
  EXPECT_TRUE(d.add("192.0.2.13", one("urn:uuid:cam2", "http://192.0.2.13/"))) << "a better one makes room";
  EXPECT_EQ(d.devices().size(), DeviceDirectory::kMaxDevices);
  // The stranger holds entry 0, so f0 is the first of the flood. It is still there because the
  // place was taken from the latest of the equally bad ones.
  EXPECT_EQ(d.devices()[1].endpoint, "urn:uuid:f0") << "the first come of the worst stay";
  EXPECT_EQ(d.dropped(), 2u);
  // The camera itself: its answer's details replace the stranger's.
  EXPECT_TRUE(d.add("192.0.2.11", one("urn:uuid:r", "http://192.0.2.11/onvif/device_service", "Porch")));
  // The sender's address leads to the stranger's entry, which is updated in place. In the merge
  // test the first details stayed; here they give way because the new answer ranks better.
  EXPECT_EQ(d.devices()[0].name, "Porch");
  EXPECT_EQ(d.devices()[0].deviceService(), QUrl("http://192.0.2.11/onvif/device_service"));
  EXPECT_EQ(d.devices()[0].rank, 0);
}

// Before any parsing: one address gets a few answers at once and then a few per second; the
// addresses followed and the datagrams parsed are bounded, foreign ones on their own share,
// and what those bounds leave unread is counted.
TEST(AnswerBudget, OneAddressGetsAFewAnswersAtOnceThenAFewPerSecondAndTheTablesAreBounded) {
  using V = AnswerBudget::Verdict;
  // The later times are reckoned from this one instant, so the rate is tested without sleeping.
  const auto t0 = AnswerBudget::Clock::now();
  AnswerBudget b;
  std::vector<V> seen;
  for (int i = 0; i < 6; ++i) seen.push_back(b.take(0xC000020B, true, t0));
  EXPECT_EQ(seen, (std::vector<V>{V::Read, V::Read, V::Read, V::Read, V::Repeat, V::Repeat}));
  EXPECT_EQ(b.take(0xC000020C, true, t0), V::Read) << "another address has its own";
  // One more answer is due after 500 ms, so 499 ms is too early and 501 ms is enough.
  EXPECT_EQ(b.take(0xC000020B, true, t0 + std::chrono::milliseconds(499)), V::Repeat);
  EXPECT_EQ(b.take(0xC000020B, true, t0 + std::chrono::milliseconds(501)), V::Read) << "two per second";
  // Repeats from an address that is being followed do not count as unread.
  EXPECT_EQ(b.unread(), 0);

  AnswerBudget foreign;
  int read = 0;
  // Twice as many addresses as the table holds, one answer each, so the second half finds no
  // place.
  for (std::uint32_t a = 0; a < 2 * AnswerBudget::kMaxOtherSources; ++a)
    read += foreign.take(0x0A000000 + a, false, t0) == V::Read;
  EXPECT_EQ(read, int(AnswerBudget::kMaxOtherSources)) << "foreign addresses followed: bounded";
  EXPECT_EQ(foreign.take(0xC000020B, true, t0), V::Read) << "the local ones have a table of their own";
  // One answer per second is within each address's own rate, so what stops these rounds in the end
  // is the total for foreign answers.
  for (int second = 1; second <= 4; ++second)
    for (std::uint32_t a = 0; a < AnswerBudget::kMaxOtherSources; ++a)
      (void)foreign.take(0x0A000000 + a, false, t0 + std::chrono::seconds(second));
  // The one extra is the local answer read just before the loop; it counts as parsed but not
  // against the foreign share.
  EXPECT_EQ(foreign.parsed(), AnswerBudget::kMaxParsedOffLink + 1) << "foreign answers parsed: bounded";
  EXPECT_EQ(foreign.take(0xC000020C, true, t0), V::Read) << "foreign floods leave the local share";
  EXPECT_GT(foreign.unread(), 0);
}

TEST(SoapReply, ReadsTimeInformationProfilesAndStreamAddress) {
  const gw::camsim::OnvifCamera camera{.endpoint = "urn:uuid:x", .host = "192.0.2.11", .servicePort = 8654,
                                   .name = "Porch", .manufacturer = "Maker <&>", .model = "M1",
                                   .mainUri = "rtsp://192.0.2.11:8554/live_mpeg4.sdp",
                                   .subUri = "rtsp://192.0.2.11:9554/live_mpeg4.sdp"};
  // No authentication, so that requests without credentials are answered.
  const gw::camsim::OnvifSettings open{.auth = gw::camsim::OnvifAuth::None};
  // A full round trip without a network: the library builds the request, the simulator's code
  // parses and answers it, and the library reads the reply. A mistake in the format would have to
  // be made on both sides to go unnoticed.
  auto ask = [&](const QString& body) {
    const QByteArray request = soapEnvelope(body, {}, QDateTime::currentDateTimeUtc());
    const auto answer = gw::camsim::AnswerSoap(camera, open, gw::camsim::ParseSoapRequest(request.toStdString()), 1797600000);
    return parseSoapReply(QByteArray::fromStdString(answer.body));
  };
  const auto time = ask(getSystemDateAndTimeBody());
  ASSERT_TRUE(time && time->systemTimeUtc);
  // The fixed time given to the simulator, which shows that the value comes from the reply and not
  // from this machine's clock.
  EXPECT_EQ(time->systemTimeUtc->toSecsSinceEpoch(), 1797600000);
  const auto info = ask(getDeviceInformationBody());
  ASSERT_TRUE(info && info->information);
  // The markup characters have to be escaped by the simulator and restored by the parser to arrive
  // unchanged.
  EXPECT_EQ(info->information->manufacturer, "Maker <&>");
  EXPECT_EQ(info->information->model, "M1");
  EXPECT_EQ(ask(getCapabilitiesBody())->mediaXAddr, "http://192.0.2.11:8654/onvif/media_service");
  const auto profiles = ask(getProfilesBody());
  ASSERT_TRUE(profiles && profiles->profiles);
  ASSERT_EQ(profiles->profiles->size(), 2);
  EXPECT_EQ(profiles->profiles->at(1).token, "sub");
  EXPECT_EQ(profiles->profiles->at(1).encoding, "MPEG4");
  EXPECT_EQ(profiles->profiles->at(1).width, 320);
  EXPECT_EQ(profiles->profiles->at(1).height, 240);
  // The token picks the stream: "sub" leads to the address on port 9554, not to the main one on
  // 8554.
  EXPECT_EQ(ask(getStreamUriBody("sub"))->streamUri, "rtsp://192.0.2.11:9554/live_mpeg4.sdp");
  // An unknown token still gives a parsed reply, with the fault inside it. It must not look like a
  // refused login, which would put the blame on the password.
  const auto fault = ask(getStreamUriBody("nope"));
  ASSERT_TRUE(fault && fault->fault);
  EXPECT_FALSE(fault->fault->isNotAuthorized());
  EXPECT_FALSE(parseSoapReply("<Envelope><Header/></Envelope>")) << "no body";
}

TEST(UsernameToken, TheSimulatorAcceptsTheDigestDatedByTheCamerasClockOnly) {
  // The password has a colon, a space and a two-byte UTF-8 letter. Both sides must hash the same
  // bytes, so the library has to encode its QString as UTF-8.
  const gw::camsim::OnvifCamera camera{.user = "admin", .password = "pa:ss w\xc3\xb6rd"};
  const gw::camsim::OnvifSettings checked{};
  const long long cameraClock = QDateTime::currentSecsSinceEpoch() + 7200;  // two hours ahead
  // Builds a request dated `created` and has it checked by a simulator whose clock reads
  // `cameraClock`; the date and the password can thus be wrong independently of each other.
  auto answer = [&](const Credentials& c, const QDateTime& created) {
    const QByteArray request = soapEnvelope(getDeviceInformationBody(), c, created);
    const auto a = gw::camsim::AnswerSoap(camera, checked, gw::camsim::ParseSoapRequest(request.toStdString()), cameraClock);
    return parseSoapReply(QByteArray::fromStdString(a.body));
  };
  const Credentials right{"admin", QString::fromUtf8("pa:ss w\xc3\xb6rd")};
  const auto accepted = answer(right, QDateTime::fromSecsSinceEpoch(cameraClock, Qt::UTC));
  ASSERT_TRUE(accepted);
  EXPECT_FALSE(accepted->fault);
  EXPECT_TRUE(accepted->information);
  // The right password, refused for its date alone.
  const auto ourClock = answer(right, QDateTime::currentDateTimeUtc());
  ASSERT_TRUE(ourClock && ourClock->fault);
  EXPECT_TRUE(ourClock->fault->isNotAuthorized()) << "dated by our clock, two hours off";
  // The right date this time, so the password is what fails.
  const auto wrong = answer({"admin", "wrong"}, QDateTime::fromSecsSinceEpoch(cameraClock, Qt::UTC));
  ASSERT_TRUE(wrong && wrong->fault);
  EXPECT_TRUE(wrong->fault->isNotAuthorized());
  // The digest itself, against a value worked out by hand with sha1sum and base64.
  EXPECT_EQ(passwordDigest(QByteArray("0123456789abcdef"), "2026-12-18T20:00:00Z", "admin"),
            QByteArray("2pP5JcX5vZP55fBatAIg/ytM/5g="));
}

TEST(Probe, TheSimulatorAnswersOurProbeAndWeReadItsAnswer) {
  const gw::camsim::OnvifCamera camera{.endpoint = "urn:uuid:cam", .host = "192.0.2.11", .servicePort = 8654,
                                   .name = "Back yard", .model = "Camsim ONVIF"};
  const QByteArray probe = probeMessage("urn:uuid:probe-1");
  const std::string answer = gw::camsim::ProbeMatchFor(camera, gw::camsim::ParseSoapRequest(probe.toStdString()));
  const auto parsed = parseProbeMatches(QByteArray::fromStdString(answer));
  ASSERT_TRUE(parsed && parsed->size() == 1) << answer;
  // The answer repeats the id of the Probe it belongs to, which is how a reply to our own search
  // is told from others.
  EXPECT_EQ(parsed->first().relatesTo, "urn:uuid:probe-1");
  EXPECT_EQ(parsed->first().endpoint, "urn:uuid:cam");
  EXPECT_EQ(parsed->first().scopeValue("name"), "Back yard");
  // The simulator builds this address from the host and service port above.
  EXPECT_EQ(parsed->first().xaddrs, QStringList{"http://192.0.2.11:8654/onvif/device_service"});
}

}  // namespace

namespace {

TEST(TerminalText, CameraTextCannotSteerTheTerminalOrSplitColumns) {
  const std::pair<QString, QString> cases[] = {
      {"Plain Model 1", "Plain Model 1"},
      {"a\tb\nc\rd", "a\\x09b\\x0ac\\x0dd"},
      {QString::fromUtf8("\x1b[31mred"), "\\x1b[31mred"},
      {QString(QChar(0x9b)) + "2J", "\\u{009B}2J"},
      {QString(QChar(0x202e)) + "evil" + QChar(0x2028), "\\u{202E}evil\\u{2028}"},
      {"back\\slash", "back\\\\slash"},
      {QString::fromUtf8("Caf\xc3\xa9"), QString::fromUtf8("Caf\xc3\xa9")},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(terminalText(in), out) << in.toStdString();
}

}  // namespace
