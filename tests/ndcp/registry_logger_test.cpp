// The adapter registry and the discovery log writer; no sockets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "ndcp/CLogger.h"
#include "ndcp/UnderlayProtocolAdapter.h"

namespace {

class NullAdapter : public UnderlayProtocolAdapter {
public:
  int Startup() override { return 0; }
  int Shutdown() override { return 0; }
  int Send(const void*, int) override { return -2; }
  int Recv(void*, int) override { return -2; }
};

TEST(Registry, FirstRegistrationUnderANameStays) {
  EXPECT_EQ(UnderlayProtocolAdapter::GetAdapter(), nullptr);
  NullAdapter first, second;
  UnderlayProtocolAdapter::RegisterClass("TCP", &second);
  EXPECT_EQ(UnderlayProtocolAdapter::GetAdapter(), nullptr);  // only "UDP" is ever looked up
  UnderlayProtocolAdapter::RegisterClass("UDP", &first);
  UnderlayProtocolAdapter::RegisterClass("UDP", &second);
  EXPECT_EQ(UnderlayProtocolAdapter::GetAdapter(), &first);
  UnderlayProtocolAdapter::Unregister(&first);
  UnderlayProtocolAdapter::Unregister(&second);
  EXPECT_EQ(UnderlayProtocolAdapter::GetAdapter(), nullptr);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(CLogger, AppendsTextsUnchangedToTheOverriddenFile) {
  const std::string path = std::string(std::getenv("HOME")) + "/discovery.log";
  setenv("GRIDWATCH_NDCP_LOG", path.c_str(), 1);
  std::ofstream(path) << "earlier\n";
  CLogger* log = CLogger::GetCLoggerInstance();
  EXPECT_EQ(log, CLogger::GetCLoggerInstance());
  log->WriteToLogFile("UDP Socket Created\n");
  log->Writef(" \n ipaddr1 =  %s", "192.0.2.11");
  EXPECT_EQ(ReadAll(path), "earlier\nUDP Socket Created\n \n ipaddr1 =  192.0.2.11");
}

TEST(CLogger, UnwritableFileBecomesOneLineOnStandardOutput) {
  setenv("GRIDWATCH_NDCP_LOG", "/nonexistent-folder/KelvoOutput.txt", 1);
  testing::internal::CaptureStdout();
  CLogger::GetCLoggerInstance()->WriteToLogFile("lost\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error opening KelvoOutput.txt\n");
}

TEST(CLogger, DefaultsToTheRootOfTheFileSystem) {
  unsetenv("GRIDWATCH_NDCP_LOG");
  EXPECT_EQ(CLogger::LogPath(), "/KelvoOutput.txt");
}

}  // namespace
