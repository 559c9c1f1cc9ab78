// Discovery and sessions over real sockets, between the client namespace and camera hosts
// running the simulator's responder (tests/ndcp/netns-run builds the network).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <future>
#include <sstream>

#include "NetnsHosts.h"
#include "ndcp/CLogger.h"
#include "ndcp/NDCP.h"

using namespace gw::ndcp;

namespace {

using namespace std::chrono_literals;

// Drives discovery and sessions through the engine's public calls, against peer processes on the
// test network. Discovering gives each test a log of its own, runs the blocking search on a worker
// thread, stops it after a set time and collects the devices found; Sessions adds a camera with a
// known user, password and items, which tests reach directly by link address without a search. The
// engine is shared by the whole process: Initialize builds it or returns the existing one, and
// EmptyDeviceMap ends it with its devices and sessions, which TearDown does after each test.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class Discovering : public testing::Test {
protected:
  void SetUp() override {
    NETNS_REQUIRED();
    // Named after the running test, so a comparison of the log doesn't meet lines of other tests.
    logPath_ = std::string(std::getenv("HOME")) + "/" +
               testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
    setenv("GRIDWATCH_NDCP_LOG", logPath_.c_str(), 1);
  }
  void TearDown() override { EmptyDeviceMap(); }

  // Runs a discovery for `duration` on a worker thread, as the search window does: the engine
  // is built before the worker starts, so the stop cannot come before there is an engine to keep
  // it (a loaded machine may not run the worker within `duration`).
  int DiscoverFor(std::chrono::milliseconds duration) {
    Initialize();
    // The launch policy matters: without it the call could be deferred until get(), and no search
    // would be running during the sleep.
    auto result = std::async(std::launch::async, [] { return Discovery(nullptr, nullptr, 0); });
    std::this_thread::sleep_for(duration);
    DiscoveryStop();
    // The limit turns a search that ignores the stop into a failure. Returning isn't possible in
    // that case, because the destructor of a future from std::async waits for its thread.
    if (result.wait_for(5s) != std::future_status::ready) {
      ADD_FAILURE() << "Discovery did not return after DiscoveryStop";
      std::abort();  // the worker would outlive the engine
    }
    return result.get();
  }

  // Device numbers start at 1 and the vector at 0, so device 1 goes to out[0]. Call it with no
  // search running, as the count is read more than once.
  std::vector<DEVICE_INFO> Found() {
    std::vector<DEVICE_INFO> out(static_cast<std::size_t>(GetKnownDeviceCount()));
    for (int i = 1; i <= GetKnownDeviceCount(); ++i) EXPECT_EQ(GetDeviceInfo(i, &out[i - 1]), 0);
    return out;
  }

  std::string logPath_;
};

TEST_F(Discovering, FindsEveryCameraHostWithItsDeviceTlvs) {
  auto first = gw::test::netns::Responder(0, {"--camera", "port=8081,model=KELVO:ONYX,name=Front,location=Hall"});
  auto second = gw::test::netns::Responder(1, {"--camera", "port=8082,model=KELVO:OPAL,name=Yard"});
  ASSERT_EQ(DiscoverFor(800ms), 0);
  auto found = Found();
  ASSERT_EQ(found.size(), 2u);
  // Devices are listed in the order their replies came, which differs from run to run; comparing
  // as text is enough because these addresses differ only in the last digit.
  std::sort(found.begin(), found.end(),
            [](const DEVICE_INFO& a, const DEVICE_INFO& b) { return std::string(a.ipAddress) < b.ipAddress; });
  EXPECT_STREQ(found[0].ipAddress, "192.0.2.11");
  EXPECT_STREQ(found[0].macText, "02:00:c0:00:02:0b");
  EXPECT_STREQ(found[0].model, "KELVO:ONYX");
  EXPECT_STREQ(found[0].systemName, "Front");
  EXPECT_STREQ(found[0].location, "Hall");
  EXPECT_EQ(found[0].httpPort, 8081);
  // Link addresses are held in eight bytes: the six of the Ethernet address, then two zeros that
  // are compared as well.
  const std::uint8_t mac[8] = {0x02, 0, 0xc0, 0, 2, 0x0b, 0, 0};
  EXPECT_EQ(0, std::memcmp(found[0].deviceMac.address, mac, 8));
  EXPECT_STREQ(found[1].ipAddress, "192.0.2.12");
  EXPECT_EQ(found[1].httpPort, 8082);
  // No location was given for this camera, so this is the responder's default.
  EXPECT_STREQ(found[1].location, "Lab");
  DEVICE_INFO info;
  // With two devices the valid numbers are 1 and 2; 0 and 3 are the nearest ones outside.
  EXPECT_EQ(GetDeviceInfo(0, &info), -1);
  EXPECT_EQ(GetDeviceInfo(3, &info), -1);
}

TEST_F(Discovering, RepliesAreMergedByLinkAddressAndIpAndTheLogSaysSo) {
  // Each device answers twice. A and A' share link address and IP (one device: the first
  // reply's details stay); B shares A's link address, C A's IP: each is a device of its own.
  auto peer = gw::test::netns::FloodSender(0, {"--rate", "0", "--count", "8",
                                     "--device", "mac=02:00:5e:00:00:01,ip=10.0.0.1,name=A,port=1",
                                     "--device", "mac=02:00:5e:00:00:01,ip=10.0.0.1,name=A',port=2",
                                     "--device", "mac=02:00:5e:00:00:01,ip=10.0.0.2,name=B,port=3",
                                     "--device", "mac=02:00:5e:00:00:02,ip=10.0.0.1,name=C,port=4"});
  ASSERT_EQ(DiscoverFor(800ms), 0);
  const auto found = Found();
  // Eight replies make three devices: four descriptions, each sent twice, of which A and A' count
  // as one.
  ASSERT_EQ(found.size(), 3u);
  EXPECT_STREQ(found[0].systemName, "A");
  EXPECT_EQ(found[0].httpPort, 1);
  EXPECT_STREQ(found[1].systemName, "B");
  EXPECT_STREQ(found[2].systemName, "C");
  EXPECT_STREQ(found[2].ipAddress, "10.0.0.1");
  // The log is compared as a whole, so its spelling and spacing count too. Only a reply that adds
  // a device writes lines of its own: A, B and C do, while A' and the entire second round appear
  // only in the closing count of 8 replies.
  std::string expected =
      "UDP Socket Creation called\nUDP Socket Created\nUDP Socket binding called\nUDP Socket binded\n"
      "UDP Socket setting called\nUDP Socket setting successfull\n"
      "\n Discovery  packet make called"
      " \n ipaddr1 =  10.0.0.1 \n ipaddr_MAP =  10.0.0.1 \nNDCPClientProtocol::Discovery,nDevice =  1"
      " \n ipaddr1 =  10.0.0.2 \nNDCPClientProtocol::Discovery,Device_else =  2"
      " \n ipaddr1 =  10.0.0.1 \nNDCPClientProtocol::Discovery,Device_else =  3"
      " \nNDCPClientProtocol::Discovery, 8 replies, 3 devices, 0 replies of devices not kept"
      "Discovery loop Ended\n";
  EXPECT_EQ(ReadFile(logPath_), expected);
}

TEST_F(Discovering, AFloodOfInventedDevicesKeepsABoundedListAndLog) {
  // 300 link addresses, as fast as the sender can: the list stops at the bound, the log says
  // so once, and a stop still ends the search within one poll.
  auto peer = gw::test::netns::FloodSender(0, {"--rate", "0", "--devices", "300", "--seconds", "1.5"});
  // The sender goes on for 1.5 seconds, longer than this search, so the stop has to work while
  // replies keep coming in.
  ASSERT_EQ(DiscoverFor(1000ms), 0);
  const auto found = Found();
  ASSERT_EQ(found.size(), static_cast<std::size_t>(NDCPClientProtocol::kMaxDevices));
  // Devices are kept in order of arrival and later ones don't push out earlier ones: with a bound
  // of 256, flood-0 to flood-255 stay and the other 44 are dropped.
  EXPECT_STREQ(found[0].systemName, "flood-0");
  EXPECT_STREQ(found[255].systemName, "flood-255");
  const std::string log = ReadFile(logPath_);
  // Counts each occurrence by searching again from one character past the last match.
  std::size_t droppedLines = 0;
  for (std::size_t at = log.find("replies of further devices dropped"); at != std::string::npos;
       at = log.find("replies of further devices dropped", at + 1))
    ++droppedLines;
  EXPECT_EQ(droppedLines, 1u);
  EXPECT_LT(log.size(), 40000u);  // about 100 bytes per kept device, however many replies came
  EXPECT_NE(log.find("devices, "), std::string::npos);
}

TEST_F(Discovering, RepliesThatMustBeDroppedAreNotStoredAndOverlongTextsAreCut) {
  auto other = gw::test::netns::Responder(0, {"--other-destination"});
  auto malformed = gw::test::netns::Responder(1, {"--malformed"});
  auto overlong = gw::test::netns::Responder(2, {"--overlong", "--camera", "location=Roof"});
  // Only the third host's replies may be stored: the first addresses them to another destination,
  // and the second sends malformed ones.
  ASSERT_EQ(DiscoverFor(800ms), 0);
  const auto found = Found();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_STREQ(found[0].ipAddress, "192.0.2.13");
  // The text is cut to a fixed length, keeps its beginning and is still terminated, which strlen
  // relies on.
  EXPECT_EQ(std::strlen(found[0].location), 129u);
  EXPECT_EQ(std::string(found[0].location, 4), "Roof");
  EXPECT_EQ(std::strlen(found[0].model), 31u);
}

TEST_F(Discovering, AStopMadeBeforeDiscoveryBeginsIsKeptAndUsedUp) {
  auto host = gw::test::netns::Responder(0);
  Initialize();
  DiscoveryStop();
  auto early = std::async(std::launch::async, [] { return Discovery(nullptr, nullptr, 0); });
  ASSERT_EQ(early.wait_for(5s), std::future_status::ready) << "the early stop was forgotten";
  EXPECT_EQ(early.get(), 0);
  // A camera host is up, so an empty list shows that the early stop ended the search before any
  // reply was stored.
  EXPECT_EQ(GetKnownDeviceCount(), 0);
  // The stop is used up: the next search runs until it is stopped, and finds the camera.
  std::atomic<bool> returned{false};
  // This search runs on another thread while the test checks the flag, hence the atomic.
  auto result = std::async(std::launch::async, [&] {
    const int r = Discovery(nullptr, nullptr, 0);
    returned = true;
    return r;
  });
  std::this_thread::sleep_for(600ms);
  // Still running after 600 ms: had the earlier stop been left in place, this search would have
  // returned by now.
  EXPECT_FALSE(returned.load());
  DiscoveryStop();
  ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(result.get(), 0);
  EXPECT_EQ(GetKnownDeviceCount(), 1);
}

TEST_F(Discovering, EmptyDeviceMapEndsTheEngineAndInitializeBuildsAFreshOne) {
  auto host = gw::test::netns::Responder(0);
  NDCPClientProtocol* engine = Initialize();
  // A second call returns the engine already there. The pointer must not be used after
  // EmptyDeviceMap, which ends that engine.
  EXPECT_EQ(Initialize(), engine);
  ASSERT_EQ(DiscoverFor(500ms), 0);
  EXPECT_EQ(GetKnownDeviceCount(), 1);
  EmptyDeviceMap();
  EXPECT_EQ(GetKnownDeviceCount(), 0);  // no engine: nothing known
  Initialize();
  EXPECT_EQ(GetKnownDeviceCount(), 0);
  // The new engine opened a new socket on the same port and finds the camera again.
  ASSERT_EQ(DiscoverFor(500ms), 0);
  EXPECT_EQ(GetKnownDeviceCount(), 1);
}

TEST_F(Discovering, PortTakenByAnotherProcessFailsTheSearchAtOnce) {
  // A responder inside the client namespace holds UDP 33360 there.
  auto holder = gw::test::netns::Responder(99, {"--silent"});
  Initialize();
  // The adapter answers -2 when it isn't started, so the engine exists here but its socket could
  // not be opened.
  EXPECT_EQ(UnderlayProtocolAdapter::GetAdapter()->Send("x", 1), -2);
  const auto start = std::chrono::steady_clock::now();
  // Called on the test's own thread, without a stop, because a search that has no socket must
  // return by itself.
  EXPECT_EQ(Discovery(nullptr, nullptr, 0), -10);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(GetNDCPError(), -10);
  EXPECT_EQ(GetKnownDeviceCount(), 0);
}

// ------------------------------------------------------------------ sessions

class Sessions : public Discovering {
protected:
  // The address of a camera host, whose last byte tells the hosts apart: 0x0b is the first one.
  // The length covers the six Ethernet bytes, not the two zeros after them.
  MAC_ADDRESS CameraMac(std::uint8_t last) { return MAC_ADDRESS{{0x02, 0, 0xc0, 0, 2, last, 0, 0}, 6}; }
  // A camera on the first host with user admin, password pw and items 5 and 9; the fault options,
  // if there are any, go before its description.
  std::unique_ptr<gw::test::netns::Process> Camera(std::vector<std::string> faults = {}) {
    faults.insert(faults.end(), {"--camera", "user=admin,password=pw,item=5:five,item=9:nine"});
    return gw::test::netns::Responder(0, faults);
  }
};

TEST_F(Sessions, ConnectReadWriteAndClose) {
  auto camera = Camera();
  Initialize()->SetTimeout(3);
  MAC_ADDRESS mac = CameraMac(0x0b);
  const int handle = Connect(&mac, "admin", "pw");
  // Handles start at 1, because Connect returns 0 for failure and leaves the reason in
  // GetNDCPError.
  ASSERT_EQ(handle, 1) << GetNDCPError();
  EXPECT_EQ(QuerySessionStatus(1), 0);
  EXPECT_EQ(QuerySessionStatus(2), -9);

  unsigned short ids[] = {5, 9, 77};
  CONFIG_ITEM items[3] = {{5, 0, {}}, {9, 0, {}}, {77, 0, "untouched"}};
  CONFIG config{3, items};
  // The result counts the items returned: 5 and 9 exist, 77 doesn't. The entry for 77 keeps its
  // old text and an isSet of 0, so a caller can tell which items were filled in.
  EXPECT_EQ(GetDeviceConf(1, ids, 3, &config), 2);
  EXPECT_STREQ(items[0].value, "five");
  EXPECT_STREQ(items[1].value, "nine");
  EXPECT_STREQ(items[2].value, "untouched");
  EXPECT_EQ(items[2].isSet, 0);

  std::strcpy(items[1].value, "NEUN");
  // Passes the single id 9 together with all three items. The entry is found by its id, not by its
  // position, or "five" from items[0] would be written instead.
  EXPECT_EQ(SetDeviceConf(1, ids + 1, 1, &config), 0);
  // Reads into a fresh array, so that the new text can only come from the camera.
  CONFIG_ITEM again[1] = {{9, 0, {}}};
  CONFIG readBack{1, again};
  EXPECT_EQ(GetDeviceConf(1, ids + 1, 1, &readBack), 1);
  EXPECT_STREQ(again[0].value, "NEUN");

  unsigned short unknown[] = {77};
  // A request in which no id is known is an error, unlike the mixed request above, which returns a
  // count.
  EXPECT_EQ(GetDeviceConf(1, unknown, 1, &config), -10);  // an empty reply cannot be parsed

  EXPECT_EQ(CloseSession(1), 0);
  EXPECT_EQ(QuerySessionStatus(1), -9);
  EXPECT_EQ(CloseSession(1), -9);
  EXPECT_EQ(GetDeviceConf(1, ids, 1, &config), -9);
}

TEST_F(Sessions, HandlesAreTheSmallestFreeOnes) {
  auto camera = Camera();
  Initialize()->SetTimeout(3);
  MAC_ADDRESS mac = CameraMac(0x0b);
  for (int expected : {1, 2, 3}) EXPECT_EQ(Connect(&mac, "admin", "pw"), expected);
  // With 1 and 3 still open, closing 2 leaves a gap, and the next session takes 2 rather than 4.
  EXPECT_EQ(CloseSession(2), 0);
  EXPECT_EQ(Connect(&mac, "admin", "pw"), 2);
  // Sessions end with the engine.
  EmptyDeviceMap();
  Initialize();
  EXPECT_EQ(QuerySessionStatus(1), -9);
}

TEST_F(Sessions, ConnectFailures) {
  auto camera = Camera();
  // The timeout is in seconds and is set on the engine, so it has to be set again after the engine
  // is rebuilt. With 2 here, the unanswered connect below must end in under 3 seconds.
  Initialize()->SetTimeout(2);
  EXPECT_EQ(Connect(nullptr, "admin", "pw"), 0);
  EXPECT_EQ(GetNDCPError(), -8);
  MAC_ADDRESS mac = CameraMac(0x0b);
  EXPECT_EQ(Connect(&mac, "admin", "wrong"), 0);
  EXPECT_EQ(GetNDCPError(), -7);
  MAC_ADDRESS nobody = CameraMac(0x55);  // no camera has this address: the wait runs out
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Connect(&nobody, "admin", "pw"), 0);
  EXPECT_EQ(GetNDCPError(), -11);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST_F(Sessions, SilentLateAndMisaddressedCamerasTimeOut) {
  // Four ways to give no usable answer, all ending as a timeout: the late camera replies after
  // 2500 ms, well past the limit of one second set below, and the last two send replies that carry
  // a wrong address.
  for (const std::vector<std::string>& faults :
       {std::vector<std::string>{"--silent"}, {"--late", "2500"}, {"--other-destination"}, {"--other-source"}}) {
    SCOPED_TRACE(faults[0]);
    auto camera = Camera(faults);
    Initialize()->SetTimeout(1);
    MAC_ADDRESS mac = CameraMac(0x0b);
    EXPECT_EQ(Connect(&mac, "admin", "pw"), 0);
    EXPECT_EQ(GetNDCPError(), -11);
    // Ends the engine in each round, so the next one starts without the devices and sessions of
    // the last.
    EmptyDeviceMap();
  }
}

TEST_F(Sessions, DataReplyStatusesMapToErrors) {
  // The statuses are text because they are passed on to the responder as an argument. They affect
  // data replies only, so Connect still succeeds. The codes they map to aren't unique: 0x43 gives
  // -11, as a timeout does, and 1 gives -7, as a wrong password does.
  for (const auto& [status, expected] : {std::pair{"3", -12}, {"0x43", -11}, {"1", -7}}) {
    SCOPED_TRACE(status);
    auto camera = Camera({"--data-status", status});
    Initialize()->SetTimeout(3);
    MAC_ADDRESS mac = CameraMac(0x0b);
    // The handle is 1 in every round, since each round has a new engine with no sessions.
    ASSERT_EQ(Connect(&mac, "admin", "pw"), 1);
    unsigned short ids[] = {5};
    CONFIG_ITEM items[1] = {{5, 0, {}}};
    CONFIG config{1, items};
    EXPECT_EQ(GetDeviceConf(1, ids, 1, &config), expected);
    EXPECT_EQ(GetNDCPError(), expected);
    // A write has to report the same code as the read for the same reply status.
    EXPECT_EQ(SetDeviceConf(1, ids, 1, &config), expected);
    EmptyDeviceMap();
  }
}

}  // namespace
