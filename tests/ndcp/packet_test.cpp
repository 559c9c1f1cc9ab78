// Message building, byte order and parsing. No adapter is registered in this program, so the
// engine runs without a transport and never touches the network.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WireBuilder.h"
#include "ndcp/NDCP.h"
#include "ndcp/NDCPClientProtocol.h"

using namespace gw::ndcp;

namespace {

// The tests check message building, byte-order conversion, parsing, the session table and the
// error codes. Outgoing requests are built by MakePacket in the engine's own buffer in host order,
// then copied, converted and compared with bytes that WireBuilder lays out separately. Incoming
// messages go the other way: WireBuilder bytes are put into an AlignedMessage, converted by
// ntoh_packet and handed to a parser. Every test that uses the engine gets the same instance, so
// its sessions, last error and outgoing buffer carry over from test to test. A test that adds
// sessions therefore has to remove them again.
NDCPClientProtocol& Engine() { return *NDCPClientProtocol::GetInstance(); }

// The outgoing request converted to wire order, as bytes.
std::vector<std::uint8_t> WireOfOutgoing(int length) {
  // The conversion works in place, so it runs on a copy and the engine's buffer stays in host
  // order. The length must be one that MakePacket returned as a success: a negative error code
  // would turn into a huge size in the cast, which is why callers assert the length first.
  AlignedMessage copy({});
  std::memcpy(copy.storage, Engine().OutgoingMessage(), static_cast<std::size_t>(length));
  EXPECT_EQ(NDCPClientProtocol::hton_packet(copy.msg()), 0);
  return {copy.storage, copy.storage + length};
}

// Takes the sender address from the engine itself, so the expected bytes match whatever address it
// holds without an adapter. All 8 bytes of the field are copied, since the wire header carries 8
// and not 6.
Mac8 LocalMac8() {
  Mac8 mac{};
  std::memcpy(mac.b, Engine().LocalAddress().address, 8);
  return mac;
}

TEST(MakePacket, DiscoveryRequestWithoutIdsIsABareHeader) {
  // A null destination is legal here and leaves the destination field zero, as the empty address
  // in the expected bytes shows. With no TLVs the result is the 32-byte header alone.
  const int length = Engine().MakePacket(static_cast<const MAC_ADDRESS*>(nullptr), 1, 1, 0, nullptr, nullptr, 0);
  ASSERT_EQ(length, 32);
  EXPECT_EQ(WireOfOutgoing(length), WireBuilder(1, 1, 0, LocalMac8(), {}).Bytes());
}

TEST(MakePacket, ConnectRequestCarriesUserAndPasswordWithoutNuls) {
  // The length member says 6, yet the address field has 8 bytes. The two trailing zeros go on the
  // wire as well, as the expected destination below shows.
  MAC_ADDRESS camera{{0x02, 0, 0xc0, 0, 0x02, 0x0b, 0, 0}, 6};
  const unsigned short ids[] = {0x0201, 0x0202};
  // The texts stand one after another in the order of the ids, each ended by a NUL. The NUL that
  // the compiler adds to the literal ends the second one.
  const char texts[] = "admin\0s3cret";
  const int length = Engine().MakePacket(&camera, 2, 2, 0, ids, texts, 2);
  // 32 header bytes, two TLV heads of 4 bytes each, then 5 bytes for "admin" and 6 for "s3cret",
  // 51 in all. The NULs only separate the texts in memory and are not counted.
  ASSERT_EQ(length, 32 + 8 + 5 + 6);
  const Mac8 dst{{0x02, 0, 0xc0, 0, 0x02, 0x0b, 0, 0}};
  EXPECT_EQ(WireOfOutgoing(length),
            WireBuilder(2, 2, 0, LocalMac8(), dst).Tlv(0x0201, "admin").Tlv(0x0202, "s3cret").Bytes());
}

TEST(MakePacket, BySessionHandleUsesTheSessionOrFailsWithoutTouchingTheBuffer) {
  // The session id 0x1234 and the peer address stored here must both turn up in the header built
  // from the handle.
  SESSION_DESC desc{0x1234, 0, {}, {0x02, 1, 2, 3, 4, 5, 0, 0}};
  const unsigned short handle = Engine().AddSessionDesc(desc);
  const unsigned short ids[] = {5, 9};
  // With a null text pointer each id still gets its TLV, with an empty value. Two heads of 4 bytes
  // make 40 bytes in all.
  const int length = Engine().MakePacket(handle, 2, 3, 0xF000, ids, nullptr, 2);
  ASSERT_EQ(length, 32 + 8);
  EXPECT_EQ(WireOfOutgoing(length), WireBuilder(2, 3, 0xF000, LocalMac8(), {{0x02, 1, 2, 3, 4, 5, 0, 0}}, 0x1234)
                                        .Tlv(5, "")
                                        .Tlv(9, "")
                                        .Bytes());

  // The snapshot of 64 bytes covers the whole 40-byte message built above, so a failing call that
  // had begun to write a header or a TLV would show up in the comparison.
  std::vector<std::uint8_t> before(reinterpret_cast<const std::uint8_t*>(Engine().OutgoingMessage()),
                                   reinterpret_cast<const std::uint8_t*>(Engine().OutgoingMessage()) + 64);
  EXPECT_EQ(Engine().MakePacket(static_cast<unsigned short>(handle + 100), 2, 4, 0, nullptr, nullptr, 0), -9);
  EXPECT_EQ(Engine().GetNDCPError(), -9);
  EXPECT_EQ(0, std::memcmp(before.data(), Engine().OutgoingMessage(), before.size()));
  // The table must be empty again, because the Sessions test expects its first handle to be 1.
  EXPECT_EQ(Engine().RemoveSessionDesc(handle), 0);
}

TEST(MakePacket, RequestsThatWouldPassTheOutgoingBufferFail) {
  // Two TLVs filling exactly 8160 payload bytes fit; one byte more does not.
  const std::string a(4000, 'a');
  // Two heads take 8 bytes and the first text 4000, which leaves 4152 for the second: 8 + 4000 +
  // 4152 = 8160. With the 32-byte header that makes the 8192 expected below.
  const std::string fits = a + '\0' + std::string(8160 - 8 - 4000, 'b') + '\0';
  const std::string tooLong = a + '\0' + std::string(8160 - 8 - 4000 + 1, 'b') + '\0';
  const unsigned short ids[] = {1, 2};
  EXPECT_EQ(Engine().MakePacket(static_cast<const MAC_ADDRESS*>(nullptr), 1, 1, 0, ids, fits.data(), 2), 8192);
  EXPECT_EQ(Engine().MakePacket(static_cast<const MAC_ADDRESS*>(nullptr), 1, 1, 0, ids, tooLong.data(), 2), -10);
  EXPECT_EQ(Engine().GetNDCPError(), -10);
  // Many empty TLVs: 2041 heads need 8164 bytes.
  std::vector<unsigned short> many(2041, 7);
  // 2040 empty TLVs take 2040 * 4 = 8160 bytes, so the limit is inclusive, and heads count towards
  // it even when they carry no value.
  EXPECT_EQ(Engine().MakePacket(static_cast<const MAC_ADDRESS*>(nullptr), 1, 1, 0, many.data(), nullptr, 2040), 8192);
  EXPECT_EQ(Engine().MakePacket(static_cast<const MAC_ADDRESS*>(nullptr), 1, 1, 0, many.data(), nullptr, 2041), -10);
}

TEST(ByteOrder, RoundTripAndMalformedLists) {
  // The session id and the TLV types have two different bytes each, so a swap that was left out or
  // done twice changes the value: 0x0102 would read as 0x0201. The payload is two heads of 4 bytes
  // plus 3 bytes of text, hence 11.
  AlignedMessage m(WireBuilder(2, 0x83, 3, {{1}}, {{2}}, 0x0102).Tlv(0x0A0B, "xyz").Tlv(0x0C0D, "").Bytes());
  ASSERT_EQ(NDCPClientProtocol::ntoh_packet(m.msg()), 0);
  EXPECT_EQ(m.msg()->sessionId, 0x0102);
  EXPECT_EQ(m.msg()->msgType, 0x83);
  EXPECT_EQ(m.msg()->code, 3);
  EXPECT_EQ(m.msg()->payloadLength, 11u);
  const std::uint8_t head[4] = {0x0B, 0x0A, 3, 0};  // host (little-endian) order now
  EXPECT_EQ(0, std::memcmp(NdcpPayload(m.msg()), head, 4));
  // Converting back has to walk the list by lengths that are now in host order, and must read each
  // one before swapping it.
  ASSERT_EQ(NDCPClientProtocol::hton_packet(m.msg()), 0);
  const auto wire = WireBuilder(2, 0x83, 3, {{1}}, {{2}}, 0x0102).Tlv(0x0A0B, "xyz").Tlv(0x0C0D, "").Bytes();
  EXPECT_EQ(0, std::memcmp(m.storage, wire.data(), wire.size()));

  // Each tail follows a well-formed TLV, so the walk fails only at the second step. One and three
  // bytes are too few for a 4-byte head. The last tail has a full head that announces 9 bytes but
  // only one byte of value; its size is passed explicitly because it contains NULs.
  for (const std::string& tail : {std::string("\x01"), std::string("\x01\x02\x03"), std::string("\x00\x01\x00\x09z", 5)}) {
    AlignedMessage bad(WireBuilder(1, 0x81).Tlv(1, "ok").Raw(tail).Bytes());
    EXPECT_EQ(NDCPClientProtocol::ntoh_packet(bad.msg()), -1) << tail.size();
  }
}

TEST(SizeRule, DatagramsShorterThanHeaderOrAnnouncedPayloadAreNoMessages) {
  const auto bytes = WireBuilder(1, 0x81).Tlv(0x0101, "192.0.2.11").Bytes();
  EXPECT_TRUE(NdcpIsMessage(bytes.data(), static_cast<long>(bytes.size())));
  EXPECT_TRUE(NdcpIsMessage(bytes.data(), static_cast<long>(bytes.size()) + 10));  // trailing bytes ignored
  // The message is 32 + 4 + 10 = 46 bytes, so 45 is one short of what its header announces.
  EXPECT_FALSE(NdcpIsMessage(bytes.data(), static_cast<long>(bytes.size()) - 1));
  EXPECT_FALSE(NdcpIsMessage(bytes.data(), 31));
  // A negative size must be refused as a signed number; converted to unsigned it would look like a
  // very long datagram.
  EXPECT_FALSE(NdcpIsMessage(bytes.data(), -7));
  // The announced length is chosen to overflow: 32 + 0xFFFFFFFF wraps to 31 in 32 bits, which a
  // 32-byte datagram would seem to satisfy.
  const auto huge = WireBuilder(1, 0x81).Bytes(0xFFFFFFFF);
  EXPECT_FALSE(NdcpIsMessage(huge.data(), static_cast<long>(huge.size())));
}

// One row of the table below. The port, model and location are compared only when accepted is
// true, so in rejected rows they are mere fillers.
struct InfoCase {
  const char* name;
  std::vector<std::uint8_t> wire;
  bool accepted;
  std::uint16_t port;
  std::string model;
  std::string location;
};

std::vector<InfoCase> InfoCases() {
  auto reply = [] { return WireBuilder(1, 0x81, 0, {{0x02, 0, 0, 0, 0, 0x0b}}); };
  const std::string longModel(40, 'M');
  // A payload of 4 bytes or less is rejected. Port text is read like a number in C: blanks and a
  // sign are skipped and reading stops at the first other character, so " \t+81x9" gives 81 and
  // "http" gives 0. A value outside 0 to 65535 rejects the whole reply, including 4294967296,
  // which would wrap to 0 in 32 bits. Over-long model and location texts are cut, but a port text
  // of 16 bytes rejects the reply.
  return {
      {"model without location", reply().Tlv(0x0085, "KELVO:ONYX").Bytes(), true, 0, "KELVO:ONYX", ""},
      {"payload of 4 bytes", reply().Tlv(0x0085, "").Bytes(), false, 0, "", ""},
      {"empty payload", reply().Bytes(), false, 0, "", ""},
      {"port 8080", reply().Tlv(0x008A, "8080").Bytes(), true, 8080, "", ""},
      {"port 0", reply().Tlv(0x008A, "0").Bytes(), true, 0, "", ""},
      {"port without digits", reply().Tlv(0x008A, "http").Bytes(), true, 0, "", ""},
      {"port with blanks, sign and tail", reply().Tlv(0x008A, " \t+81x9").Bytes(), true, 81, "", ""},
      {"port 65535", reply().Tlv(0x008A, "65535").Bytes(), true, 65535, "", ""},
      {"port 65536", reply().Tlv(0x008A, "65536").Bytes(), false, 0, "", ""},
      {"port minus one", reply().Tlv(0x008A, "-1").Bytes(), false, 0, "", ""},
      {"port past 32 bits", reply().Tlv(0x008A, "4294967296").Bytes(), false, 0, "", ""},
      {"port of 15 bytes", reply().Tlv(0x008A, "000000000000080").Bytes(), true, 80, "", ""},
      {"port of 16 bytes", reply().Tlv(0x008A, "0000000000000080").Bytes(), false, 0, "", ""},
      {"tlv runs past payload", reply().Tlv(0x0085, "ab").Raw(std::string("\x00\x85\x00\x10zz", 6)).Bytes(), false, 0, "", ""},
      {"three stray bytes", reply().Tlv(0x0085, "ab").Raw("xyz").Bytes(), false, 0, "", ""},
      {"one stray byte", reply().Tlv(0x0085, "ab").Raw("x").Bytes(), false, 0, "", ""},
      {"over-long model is cut", reply().Tlv(0x0085, longModel).Bytes(), true, 0, std::string(31, 'M'), ""},
      {"over-long location is cut", reply().Tlv(0x0088, std::string(300, 'L')).Bytes(), true, 0, "", std::string(129, 'L')},
      {"later tlv overwrites earlier", reply().Tlv(0x0085, "LONGER-MODEL").Tlv(0x0085, "AB").Bytes(), true, 0, "AB", ""},
      {"unknown types are skipped", reply().Tlv(0x7777, "junk").Tlv(0x0088, "Hall").Bytes(), true, 0, "", "Hall"},
  };
}

TEST(GetDeviceInfoFromPacket, Table) {
  for (const InfoCase& c : InfoCases()) {
    SCOPED_TRACE(c.name);
    AlignedMessage m(c.wire);
    // The size check comes before the conversion because it reads the payload length in wire
    // order.
    ASSERT_TRUE(NdcpIsMessage(m.storage, static_cast<long>(m.size)));
    // The result is ignored: rows with a malformed list fail here too, and the parser still has to
    // reject them by itself.
    NDCPClientProtocol::ntoh_packet(m.msg());
    DEVICE_INFO info;
    // The fill makes leftovers visible: a row that expects an empty model or port 0 fails if the
    // parser does not set that field.
    std::memset(&info, 0x5A, sizeof info);
    EXPECT_EQ(NDCPClientProtocol::GetDeviceInfoFromPacket(m.msg(), &info), c.accepted);
    if (!c.accepted) continue;
    EXPECT_EQ(info.httpPort, c.port);
    EXPECT_EQ(std::string(info.model), c.model);
    EXPECT_EQ(std::string(info.location), c.location);
    EXPECT_EQ(info.deviceMac.address[5], 0x0b);
    // The parser sets the length to 0, not to 6, so code that uses this address must not rely on
    // it.
    EXPECT_EQ(info.deviceMac.length, 0);
  }
}

TEST(GetDeviceInfoFromPacket, FullReplyFillsEveryField) {
  // Shows which type fills which field: 0x0101 the IP text, 0x0087 the MAC text, 0x0085 the model,
  // 0x0089 the system name, 0x0088 the location and 0x008A the port. The binary address comes from
  // the header's source and is independent of the MAC text.
  AlignedMessage m(WireBuilder(1, 0x81, 0, {{0x02, 0, 0xc0, 0, 2, 0x0b}})
                       .Tlv(0x0101, "192.0.2.11")
                       .Tlv(0x0087, "02-00-C0-00-02-0B")
                       .Tlv(0x0085, "KELVO:ONYX")
                       .Tlv(0x0089, "Front door")
                       .Tlv(0x0088, "Hall")
                       .Tlv(0x008A, "8080")
                       .Bytes());
  NDCPClientProtocol::ntoh_packet(m.msg());
  DEVICE_INFO info;
  ASSERT_TRUE(NDCPClientProtocol::GetDeviceInfoFromPacket(m.msg(), &info));
  EXPECT_STREQ(info.ipAddress, "192.0.2.11");
  EXPECT_STREQ(info.macText, "02-00-C0-00-02-0B");
  EXPECT_STREQ(info.model, "KELVO:ONYX");
  EXPECT_STREQ(info.systemName, "Front door");
  EXPECT_STREQ(info.location, "Hall");
  EXPECT_EQ(info.httpPort, 8080);
  const std::uint8_t mac[8] = {0x02, 0, 0xc0, 0, 2, 0x0b, 0, 0};
  EXPECT_EQ(0, std::memcmp(info.deviceMac.address, mac, 8));
}

TEST(GetDeviceConfFromPacket, FillsNamedItemsOnlyAndRejectsMalformedReplies) {
  // Two items share id 5, and each starts with a text of its own, so an item that was left alone
  // can be told from one that was filled.
  CONFIG_ITEM items[3] = {{5, 0, "old5"}, {9, 0, "old9"}, {5, 0, "second5"}};
  CONFIG config{3, items};
  AlignedMessage m(WireBuilder(2, 0x83).Tlv(5, "five").Tlv(77, "not asked").Tlv(9, std::string(100, 'n')).Bytes());
  NDCPClientProtocol::ntoh_packet(m.msg());
  // The result counts the values that found an item: ids 5 and 9 do, 77 is skipped without an
  // error.
  EXPECT_EQ(Engine().GetDeviceConfFromPacket(m.msg(), &config), 2);
  EXPECT_STREQ(items[0].value, "five");
  EXPECT_EQ(items[0].isSet, 1);
  EXPECT_EQ(std::string(items[1].value), std::string(63, 'n'));  // cut to keep its NUL
  EXPECT_STREQ(items[2].value, "second5");                         // only the first match is filled
  EXPECT_EQ(items[2].isSet, 0);

  AlignedMessage none(WireBuilder(2, 0x83).Tlv(42, "x").Bytes());
  NDCPClientProtocol::ntoh_packet(none.msg());
  EXPECT_EQ(Engine().GetDeviceConfFromPacket(none.msg(), &config), 0);

  // The first reply has a payload of only 4 bytes, a lone head. The second has a good TLV followed
  // by two stray bytes. Both are errors, unlike the reply above, which is well formed but names no
  // wanted item and gives 0.
  for (const auto& wire : {WireBuilder(2, 0x83).Tlv(5, "").Bytes(), WireBuilder(2, 0x83).Tlv(5, "ab").Raw("zz").Bytes()}) {
    AlignedMessage bad(wire);
    NDCPClientProtocol::ntoh_packet(bad.msg());
    EXPECT_EQ(Engine().GetDeviceConfFromPacket(bad.msg(), &config), -7);
    EXPECT_EQ(Engine().GetNDCPError(), -7);
  }
}

TEST(SetDeviceConfToBuffer, LaysOutTextsAndRefusesToPassTheBuffer) {
  CONFIG_ITEM items[1] = {{1, 0, "ab"}};
  CONFIG config{1, items};
  const unsigned short ids[] = {1, 2};
  char buffer[8] = {'#', '#', '#', '#', '#', '#', '#', '#'};
  // Id 1 gives "ab" and its NUL, and id 2, which the config lacks, gives an empty text, a single
  // NUL. That is exactly 4 bytes, so the '#' in the fifth must survive.
  ASSERT_TRUE(NDCPClientProtocol::SetDeviceConfToBuffer(buffer, 4, ids, 2, &config));
  EXPECT_EQ(std::string(buffer, 5), std::string("ab\0\0#", 5));
  // Three bytes hold "ab" with its NUL but have no room for the NUL of the second text.
  EXPECT_FALSE(NDCPClientProtocol::SetDeviceConfToBuffer(buffer, 3, ids, 2, &config));
  EXPECT_EQ(buffer[3], '\0');  // nothing written at or past the length
  EXPECT_EQ(buffer[4], '#');
  EXPECT_FALSE(NDCPClientProtocol::SetDeviceConfToBuffer(buffer, 8, nullptr, 2, &config));
  EXPECT_FALSE(NDCPClientProtocol::SetDeviceConfToBuffer(buffer, 8, ids, 2, nullptr));

  CONFIG_ITEM full[1] = {{1, 0, {}}};
  std::memset(full[0].value, 'v', sizeof full[0].value);  // no NUL inside the field
  CONFIG fullConfig{1, full};
  char big[80] = {};
  // The value field has 64 bytes and no NUL, so the copy must stop at the end of the field. The
  // text and its added NUL take 65 of the 80 bytes.
  ASSERT_TRUE(NDCPClientProtocol::SetDeviceConfToBuffer(big, sizeof big, ids, 1, &fullConfig));
  EXPECT_EQ(std::strlen(big), 64u);
}

TEST(Sessions, HandlesAreTheSmallestFree) {
  NDCPClientProtocol& e = Engine();
  const SESSION_DESC desc{7, 0, {}, {}};
  // The same description added three times gets three handles; entries are not merged. Handles
  // start at 1, which leaves 0 free to mean failure in CreateSession.
  ASSERT_EQ(e.AddSessionDesc(desc), 1);
  ASSERT_EQ(e.AddSessionDesc(desc), 2);
  ASSERT_EQ(e.AddSessionDesc(desc), 3);
  ASSERT_EQ(e.RemoveSessionDesc(2), 0);
  // Handle 2 is reused although 3 is still taken, so a stale handle may come to name a newer
  // session.
  EXPECT_EQ(e.AddSessionDesc(desc), 2);
  SESSION_DESC out{};
  EXPECT_EQ(e.GetSessionDesc(3, &out), 0);
  EXPECT_EQ(out.sessionId, 7);
  EXPECT_EQ(e.GetSessionDesc(4, &out), -9);
  EXPECT_EQ(e.GetNDCPError(), -9);
  EXPECT_EQ(e.RemoveSessionDesc(4), -9);
  for (unsigned short h : {1, 2, 3}) EXPECT_EQ(e.RemoveSessionDesc(h), 0);
  // A successful call clears the error left by the failed one before it, so the error has to be
  // read right after the call it belongs to.
  EXPECT_EQ(e.GetNDCPError(), 0);
}

TEST(NoTransport, RequestsFailAsNotSentAndStopIsNoticed) {
  NDCPClientProtocol& e = Engine();
  EXPECT_EQ(e.Discovery(nullptr, nullptr, 0), -10);
  EXPECT_EQ(e.GetDeviceCount(), 0);
  MAC_ADDRESS camera{};
  // The handle is looked up before anything is sent, so an unknown one gives -9 and not a
  // transport error.
  EXPECT_EQ(e.CloseSession(1), -9);
  e.SetTimeout(1);
  // CreateSession returns a handle, so 0 means failure and the reason has to be fetched with
  // GetNDCPError.
  EXPECT_EQ(e.CreateSession(nullptr, "u", "p"), 0);
  EXPECT_EQ(e.GetNDCPError(), -8);
  const std::string longUser(1023, 'u');
  EXPECT_EQ(e.CreateSession(&camera, longUser.c_str(), ""), 0);  // 1023 + 0 + 2 NULs > 1024
  EXPECT_EQ(e.GetNDCPError(), -8);
  EXPECT_EQ(e.CreateSession(&camera, "u", "p"), 0);
  // With valid arguments the call gets as far as sending, and the missing transport gives -11. The
  // -8 cases above fail earlier, on their arguments.
  EXPECT_EQ(e.GetNDCPError(), -11);
  // Closing a known session succeeds although its close request cannot be sent.
  const unsigned short handle = e.AddSessionDesc(SESSION_DESC{9, 0, {}, {}});
  EXPECT_EQ(e.CloseSession(handle), 0);
  // The session is gone even though its close request failed. The null output pointer does no harm
  // because the lookup fails first.
  EXPECT_EQ(e.GetSessionDesc(handle, nullptr), -9);
}

TEST(PlainFunctions, WithoutAnEngineTouchNothingAndAnswerAsDocumented) {
  // Initialize() is never called in this program, so the plain functions have no engine.
  EXPECT_EQ(GetNDCPError(), 0);
  // Failure codes differ by kind of call: -10 for discovery and connecting, -9 for calls that take
  // a session handle, -1 for a device lookup. Connect returns 0 and leaves its -10 in
  // GetNDCPError.
  EXPECT_EQ(Discovery(nullptr, nullptr, 0), -10);
  EXPECT_EQ(GetNDCPError(), -10);
  EXPECT_EQ(DiscoveryStop(), 0);
  EXPECT_EQ(GetKnownDeviceCount(), 0);
  DEVICE_INFO info;
  EXPECT_EQ(GetDeviceInfo(1, &info), -1);
  MAC_ADDRESS camera{};
  EXPECT_EQ(Connect(&camera, "u", "p"), 0);
  EXPECT_EQ(GetNDCPError(), -10);
  EXPECT_EQ(QuerySessionStatus(1), -9);
  EXPECT_EQ(CloseSession(1), -9);
  unsigned short ids[] = {1};
  CONFIG config{0, nullptr};
  EXPECT_EQ(SetDeviceConf(1, ids, 1, &config), -9);
  EXPECT_EQ(GetDeviceConf(1, ids, 1, &config), -9);
  EXPECT_EQ(GetNDCPError(), -9);
  // Returns nothing to check; the test is that it can be called without an engine.
  EmptyDeviceMap();
}

}  // namespace
