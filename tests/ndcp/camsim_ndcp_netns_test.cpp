// gridwatch-camsim --ndcp on a camera host: its cameras are found and serve sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>

#include "NetnsHosts.h"
#include "ndcp/NDCP.h"

using namespace gw::ndcp;

namespace {

using namespace std::chrono_literals;

// Starts the simulator with two cameras on the first camera host, finds both by discovery, then
// opens a session with the second and writes and reads back one item. Discovery blocks until
// DiscoveryStop, so it runs on a worker thread while the test sleeps. The device list it leaves
// behind supplies the link address for the session, and the simulator object must live until that
// session is closed.
TEST(CamsimNdcp, SimulatedCamerasAnswerDiscoveryAndSessions) {
  NETNS_REQUIRED();
  setenv("GRIDWATCH_NDCP_LOG", (std::string(std::getenv("HOME")) + "/ndcp.log").c_str(), 1);
  gw::test::netns::Process simulator(gw::test::netns::Cameras().at(0), std::getenv("GW_CAMSIM"),
                           {"--ndcp", "--cameras", "2", "--host", "192.0.2.11", "--base-port", "8554",
                            "--ndcp-location", "Garage"});
  ASSERT_TRUE(simulator.ready());

  // The engine is built before the worker starts, so the stop has an engine to reach even when the
  // worker runs late.
  Initialize();
  auto worker = std::async(std::launch::async, [] { return Discovery(nullptr, nullptr, 0); });
  std::this_thread::sleep_for(800ms);
  DiscoveryStop();
  ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(worker.get(), 0);
  ASSERT_EQ(GetKnownDeviceCount(), 2);
  DEVICE_INFO first, second;
  ASSERT_EQ(GetDeviceInfo(1, &first), 0);
  ASSERT_EQ(GetDeviceInfo(2, &second), 0);
  EXPECT_STREQ(first.ipAddress, "192.0.2.11");
  EXPECT_EQ(first.httpPort, 8554);
  // Both cameras share the host's IP address and differ by port: base port 8554, then 8554 + 1 =
  // 8555.
  EXPECT_EQ(second.httpPort, 8555);
  EXPECT_STREQ(first.location, "Garage");
  EXPECT_STREQ(first.model, "KELVO:ONYX");
  EXPECT_NE(0, std::memcmp(first.deviceMac.address, second.deviceMac.address, 8));

  // A session with the second camera, with the simulator's credentials.
  Initialize()->SetTimeout(3);
  MAC_ADDRESS camera{};
  std::memcpy(camera.address, second.deviceMac.address, 8);
  camera.length = 6;
  const int handle = Connect(&camera, "admin", "admin");
  ASSERT_GT(handle, 0) << GetNDCPError();
  unsigned short ids[] = {7};
  CONFIG_ITEM items[1] = {{7, 0, "seven"}};
  CONFIG config{1, items};
  EXPECT_EQ(SetDeviceConf(static_cast<unsigned short>(handle), ids, 1, &config), 0);
  // Wipes the text just sent, so that "seven" below can only come from the camera's reply.
  std::memset(items[0].value, 0, sizeof items[0].value);
  // A read returns the number of items filled in, here 1, while a successful write returns 0.
  EXPECT_EQ(GetDeviceConf(static_cast<unsigned short>(handle), ids, 1, &config), 1);
  EXPECT_STREQ(items[0].value, "seven");
  EXPECT_EQ(CloseSession(static_cast<unsigned short>(handle)), 0);
  EmptyDeviceMap();
}

}  // namespace
