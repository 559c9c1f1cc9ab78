// The responder's protocol logic, read back through the client library's own parsers.
#include <gtest/gtest.h>

#include "../../../../tests/ndcp/WireBuilder.h"
#include "camsim/NdcpResponder.h"
#include "ndcp/NDCPClientProtocol.h"

using namespace gw::ndcp;

namespace {

using gw::camsim::NdcpCamera;
using gw::camsim::NdcpFaults;
using gw::camsim::NdcpResponderCore;

// Six bytes are given and the rest are zero, the same form ParseMac produces, so comparisons over
// eight bytes work.
const Mac8 kClient{{0x02, 0, 0xc0, 0, 2, 0x01}};
const Mac8 kCam{{0x02, 0, 0xc0, 0, 2, 0x0b}};

// The model is left unset on purpose for the tests: the discovery test expects the default text
// KELVO:ONYX.
NdcpCamera Camera() {
  NdcpCamera c;
  std::memcpy(c.mac, kCam.b, 8);
  c.ip = "192.0.2.11";
  c.httpPort = 8081;
  c.systemName = "Front";
  c.location = "Hall";
  c.user = "admin";
  c.password = "pw";
  c.items = {{5, "five"}, {9, "nine"}};
  return c;
}

std::vector<gw::camsim::NdcpOutgoing> Send(NdcpResponderCore& core, const std::vector<std::uint8_t>& wire) {
  return core.Handle(wire.data(), wire.size());
}

// Converts a reply to host order; the header fields are then readable.
AlignedMessage Received(const gw::camsim::NdcpOutgoing& out) {
  AlignedMessage m(out.bytes);
  // The check runs on the bytes as sent, before the header is converted in place.
  EXPECT_TRUE(NdcpIsMessage(m.storage, static_cast<long>(m.size)));
  NDCPClientProtocol::ntoh_packet(m.msg());
  return m;
}

TEST(ResponderCore, DiscoveryRepliesCarryTheDeviceTlvsToTheRequester) {
  NdcpCamera second = Camera();
  // A different last byte and port let the test tell the two replies apart.
  second.mac[5] = 0x0c;
  second.httpPort = 8082;
  NdcpResponderCore core({Camera(), second}, {});
  const auto replies = Send(core, WireBuilder(1, 1, 0, kClient).Bytes());
  ASSERT_EQ(replies.size(), 2u);
  AlignedMessage m = Received(replies[0]);
  EXPECT_EQ(m.msg()->category, 1);
  // Discovery type 1 with the reply bit 0x80.
  EXPECT_EQ(m.msg()->msgType, 0x81);
  EXPECT_EQ(0, std::memcmp(m.msg()->dstMac, kClient.b, 8));
  DEVICE_INFO info;
  ASSERT_TRUE(NDCPClientProtocol::GetDeviceInfoFromPacket(m.msg(), &info));
  EXPECT_STREQ(info.ipAddress, "192.0.2.11");
  EXPECT_STREQ(info.macText, "02:00:c0:00:02:0b");
  EXPECT_STREQ(info.model, "KELVO:ONYX");
  EXPECT_STREQ(info.systemName, "Front");
  EXPECT_STREQ(info.location, "Hall");
  EXPECT_EQ(info.httpPort, 8081);
  AlignedMessage n = Received(replies[1]);
  ASSERT_TRUE(NDCPClientProtocol::GetDeviceInfoFromPacket(n.msg(), &info));
  EXPECT_EQ(info.httpPort, 8082);
  EXPECT_EQ(info.deviceMac.address[5], 0x0c);
}

// Each case sets one fault and lists what should follow: the number of replies, whether they go to
// the requester's address and whether the client can parse them. For "silent" the last two are not
// looked at, as there is no reply to loop over.
TEST(ResponderCore, DiscoveryFaults) {
  struct Case {
    const char* name;
    NdcpFaults faults;
    std::size_t replies;
    bool toRequester;
    bool parses;
  } cases[] = {
      {"twice", {.answerTwice = true}, 2, true, true},
      {"other destination", {.otherDestination = true}, 1, false, true},
      {"malformed", {.malformed = true}, 1, true, false},
      {"overlong", {.overlong = true}, 1, true, true},
      {"silent", {.silent = true}, 0, true, true},
      {"late", {.lateMilliseconds = 700}, 1, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NdcpResponderCore core({Camera()}, c.faults);
    const auto replies = Send(core, WireBuilder(1, 1, 0, kClient).Bytes());
    ASSERT_EQ(replies.size(), c.replies);
    for (const auto& reply : replies) {
      // The core just reports the delay and does not wait, so the 700 ms case costs no time.
      EXPECT_EQ(reply.delayMilliseconds, c.faults.lateMilliseconds);
      AlignedMessage m = Received(reply);
      EXPECT_EQ(std::memcmp(m.msg()->dstMac, kClient.b, 8) == 0, c.toRequester);
      DEVICE_INFO info;
      EXPECT_EQ(NDCPClientProtocol::GetDeviceInfoFromPacket(m.msg(), &info), c.parses);
      if (c.faults.overlong) {
        // The core sends "Hall" plus 300 letters, 304 in all; the client's parser is expected to
        // keep 129 of them.
        EXPECT_EQ(std::strlen(info.location), 129u);
      }
    }
  }
}

// The steps share one core and build on each other: a refused connect, an accepted one, a write, a
// read of what was written, and a close that ends the session.
TEST(ResponderCore, SessionsCheckCredentialsAndKeepItemsPerCamera) {
  NdcpResponderCore core({Camera()}, {});
  auto connect = [&](const std::string& password) {
    const auto r = Send(core, WireBuilder(2, 2, 0, kClient, kCam).Tlv(0x0201, "admin").Tlv(0x0202, password).Bytes());
    EXPECT_EQ(r.size(), 1u);
    // EXPECT does not stop the lambda, so at() is used to throw if there is no reply instead of
    // reading past the end.
    return Received(r.at(0));
  };
  AlignedMessage refused = connect("wrong");
  EXPECT_EQ(refused.msg()->msgType, 0x82);
  EXPECT_NE(refused.msg()->code, 0);

  AlignedMessage accepted = connect("pw");
  EXPECT_EQ(accepted.msg()->code, 0);
  EXPECT_EQ(0, std::memcmp(accepted.msg()->srcMac, kCam.b, 8));
  const std::uint16_t session = accepted.msg()->sessionId;
  // Id 0 marks a refused connect, so an open session must have another one.
  EXPECT_NE(session, 0);

  auto data = [&](const WireBuilder& request) {
    const auto r = Send(core, request.Bytes());
    EXPECT_EQ(r.size(), 1u);
    return Received(r.at(0));
  };
  // Item 9 exists and is replaced, while 12 is new to the camera; the read below must show both.
  AlignedMessage wrote = data(WireBuilder(2, 3, 0xF001, kClient, kCam, session).Tlv(9, "NEUN").Tlv(12, "new"));
  EXPECT_EQ(wrote.msg()->code, 0);
  // The camera has no item 99, so it is left out of the answer and the count below is 3, not 4.
  AlignedMessage read = data(WireBuilder(2, 3, 0xF000, kClient, kCam, session).Tlv(5, "").Tlv(9, "").Tlv(12, "").Tlv(99, ""));
  EXPECT_EQ(read.msg()->code, 0);
  CONFIG_ITEM items[3] = {{5, 0, {}}, {9, 0, {}}, {12, 0, {}}};
  CONFIG config{3, items};
  EXPECT_EQ(NDCPClientProtocol::GetInstance()->GetDeviceConfFromPacket(read.msg(), &config), 3);
  EXPECT_STREQ(items[0].value, "five");
  EXPECT_STREQ(items[1].value, "NEUN");
  EXPECT_STREQ(items[2].value, "new");

  // Another camera's requests, replies and short datagrams are not answered.
  EXPECT_TRUE(Send(core, WireBuilder(2, 3, 0xF000, kClient, kClient, session).Tlv(5, "").Bytes()).empty());
  // Type 0x81 has the reply bit set, so it is ignored even though it is a discovery.
  EXPECT_TRUE(Send(core, WireBuilder(1, 0x81, 0, kClient).Tlv(5, "x").Bytes()).empty());
  // 20 bytes are fewer than the 32 of a header.
  EXPECT_TRUE(Send(core, std::vector<std::uint8_t>(20, 0)).empty());

  // After close the session is unknown.
  EXPECT_TRUE(Send(core, WireBuilder(2, 4, 0, kClient, kCam, session).Bytes()).empty());
  // This read worked before the close; now the id is missing from the table and the status is 1.
  AlignedMessage closed = data(WireBuilder(2, 3, 0xF000, kClient, kCam, session).Tlv(5, ""));
  EXPECT_NE(closed.msg()->code, 0);
}

TEST(ResponderCore, OtherSourceFaultAnswersSessionsFromAnotherAddress) {
  NdcpResponderCore core({Camera()}, {.otherSource = true});
  const auto r = Send(core, WireBuilder(2, 2, 0, kClient, kCam).Tlv(0x0201, "admin").Tlv(0x0202, "pw").Bytes());
  ASSERT_EQ(r.size(), 1u);
  AlignedMessage m = Received(r[0]);
  // The fault flips the fourth byte, here 0x00 to 0xFF, in the source; the destination must stay
  // the client's address.
  EXPECT_NE(0, std::memcmp(m.msg()->srcMac, kCam.b, 8));
  EXPECT_EQ(0, std::memcmp(m.msg()->dstMac, kClient.b, 8));
}

// Session 0x100 was never opened in these cores, so the normal status would be 1. Getting 3 and
// 0x43 back shows that the forced value wins over the session check.
TEST(ResponderCore, DataStatusFault) {
  for (int status : {3, 0x43, 1}) {
    NdcpResponderCore core({Camera()}, {.dataStatus = status});
    const auto r = Send(core, WireBuilder(2, 3, 0xF000, kClient, kCam, 0x100).Tlv(5, "").Bytes());
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(Received(r[0]).msg()->code, status);
  }
}

TEST(ResponderCore, CameraSpecs) {
  NdcpCamera c;
  std::string error;
  // Covers the dash as address separator, a colon inside a model text and a hexadecimal item id;
  // 0x10 is looked up as 16 below.
  ASSERT_TRUE(gw::camsim::ParseNdcpCamera("port=9000,mac=02-00-c0-00-02-21,model=KELVO:ONYX,name=Yard,item=0x10:v", c, &error))
      << error;
  EXPECT_EQ(c.httpPort, 9000);
  EXPECT_EQ(c.mac[5], 0x21);
  EXPECT_EQ(c.systemName, "Yard");
  EXPECT_EQ(c.items.at(16), "v");
  // Each text fails at a different check: port range, address format, unknown key, item without a
  // colon, and field without an equals sign.
  for (const char* bad : {"port=70000", "mac=zz", "colour=red", "item=5", "justtext"})
    EXPECT_FALSE(gw::camsim::ParseNdcpCamera(bad, c, &error)) << bad;
}

}  // namespace
