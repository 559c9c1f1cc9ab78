// The UDP adapter and the link-address lookup, inside the client namespace (its eth0 is
// 02:00:c0:00:02:01, followed by a second Ethernet pair).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "NetnsHosts.h"
#include "ndcp/UDPAdapter.h"

using namespace gw::ndcp;

namespace {

TEST(UDPAdapter, StartStopAndNotStartedResults) {
  NETNS_REQUIRED();
  UDPAdapter* adapter = UDPAdapter::GetInstance();
  EXPECT_EQ(UDPAdapter::GetInstance(), adapter);
  EXPECT_EQ(UnderlayProtocolAdapter::GetAdapter(), adapter);
  char buffer[64];
  EXPECT_EQ(adapter->Send("x", 1), -2);
  EXPECT_EQ(adapter->Recv(buffer, sizeof buffer), -2);
  EXPECT_EQ(adapter->Shutdown(), -2);

  ASSERT_EQ(adapter->Startup(), 0);
  EXPECT_EQ(adapter->Startup(), -1);
  const auto start = std::chrono::steady_clock::now();
  // Our own broadcast comes back to us; after that, nothing is waiting.
  EXPECT_EQ(adapter->Send("hello", 5), 5);
  EXPECT_EQ(adapter->WaitReadable(1000), 1);
  EXPECT_EQ(adapter->Recv(buffer, sizeof buffer), 5);
  EXPECT_EQ(adapter->Recv(buffer, sizeof buffer), -7);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  EXPECT_EQ(adapter->WaitReadable(30), 0);

  EXPECT_EQ(adapter->Shutdown(), 0);
  EXPECT_EQ(adapter->Shutdown(), -2);
  EXPECT_EQ(adapter->Send("x", 1), -2);
  EXPECT_EQ(adapter->WaitReadable(0), -2);
  // After a shutdown a new start opens a new socket on the same port.
  ASSERT_EQ(adapter->Startup(), 0);
  EXPECT_EQ(adapter->Shutdown(), 0);
}

TEST(UDPAdapter, NoSocketFailsTheStartInsteadOfEndingTheProcess) {
  NETNS_REQUIRED();
  UDPAdapter* adapter = UDPAdapter::GetInstance();
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  // Use up every descriptor below a small limit, so socket() has none left.
  rlimit tight = saved;
  tight.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> held;
  for (int fd; (fd = dup(STDERR_FILENO)) >= 0 && held.size() < 100;) held.push_back(fd);
  const int result = adapter->Startup();
  for (int fd : held) close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

  EXPECT_EQ(result, -7);
  EXPECT_EQ(adapter->Send("x", 1), -2);
  EXPECT_EQ(adapter->Shutdown(), -2);
  ASSERT_EQ(adapter->Startup(), 0);  // with descriptors free again the start works
  EXPECT_EQ(adapter->Shutdown(), 0);
}

TEST(GetMACAdress, FillsAsManyElementsAsTheSizeAllowsInListOrder) {
  NETNS_REQUIRED();
  const std::uint8_t eth0[8] = {0x02, 0, 0xc0, 0, 2, 0x01, 0, 0};
  struct Case {
    int size;
    int filled;
  } cases[] = {{0, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {30, 3}, {100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    MAC_ADDRESS addresses[10];
    std::memset(addresses, 0xEE, sizeof addresses);
    int size = c.size;
    EXPECT_EQ(UnderlayProtocolAdapter::GetMACAdress(addresses, size), 0);
    EXPECT_EQ(size, c.size);
    for (int k = 0; k < 10; ++k) {
      const bool filled = k < c.filled;
      EXPECT_EQ(addresses[k].length == 6, filled) << k;
      if (filled) {
        EXPECT_EQ(addresses[k].address[6], 0) << k;
        EXPECT_EQ(addresses[k].address[0], 0x02) << k;
      } else {
        EXPECT_EQ(addresses[k].address[0], 0xEE) << k;
      }
    }
    if (c.filled > 0) {
      EXPECT_EQ(0, std::memcmp(addresses[0].address, eth0, 6));
    }
  }
}

}  // namespace
