// The adapter registry and the discovery log writer; no sockets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ndcp/CLogger.h"
#include "ndcp/UnderlayProtocolAdapter.h"

using namespace gw::ndcp;

namespace {

// The tests check which adapter the registry hands out, and where and how the log writer stores
// its texts. The adapter here does no work and serves only as an object whose address can be
// compared. The registry, the environment variables and the failure reporter are shared by the
// whole process, so each test sets or clears what it depends on. HOME must name a fresh, writable
// folder, since files in it are overwritten and compared in full.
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
  // The registry holds plain pointers to these local objects, so both must be taken out before the
  // test returns.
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
  // The temporary stream closes at the end of the statement, so its text is in the file before the
  // logger appends.
  std::ofstream(path) << "earlier\n";
  CLogger* log = CLogger::GetCLoggerInstance();
  EXPECT_EQ(log, CLogger::GetCLoggerInstance());
  log->WriteToLogFile("UDP Socket Created\n");
  log->WriteToLogFile(std::string(" \n ipaddr1 =  192.0.2.11"));
  // The logger adds no newline or separator of its own; callers supply them.
  EXPECT_EQ(ReadAll(path), "earlier\nUDP Socket Created\n \n ipaddr1 =  192.0.2.11");
}

std::vector<std::string> reported;
void Collect(const std::string& line) { reported.push_back(line); }

// The failure is reported once per process: this is the only test here that makes it fail.
TEST(CLogger, UnwritableFileIsReportedOnceAndNothingGoesToStandardOutput) {
  setenv("GRIDWATCH_NDCP_LOG", "/nonexistent-folder/KelvoOutput.txt", 1);
  CLogger::SetFailureReporter(Collect);
  testing::internal::CaptureStdout();
  CLogger::GetCLoggerInstance()->WriteToLogFile("lost\n");
  CLogger::GetCLoggerInstance()->WriteToLogFile("lost again\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("/nonexistent-folder/KelvoOutput.txt"), std::string::npos) << reported[0];
  CLogger::SetFailureReporter(nullptr);
}

TEST(CLogger, GoesIntoTheUsersStateFolderWhichItCreates) {
  // The override wins over the folder rules and may still be set by an earlier test.
  unsetenv("GRIDWATCH_NDCP_LOG");
  const std::string home = std::getenv("HOME");
  setenv("XDG_STATE_HOME", "/var/state-of-test", 1);
  EXPECT_EQ(CLogger::LogPath(), "/var/state-of-test/gridwatch/KelvoOutput.txt");
  // A relative XDG_STATE_HOME counts as unset, so the path falls back to the folder under HOME.
  setenv("XDG_STATE_HOME", "relative/ignored", 1);
  EXPECT_EQ(CLogger::LogPath(), home + "/.local/state/gridwatch/KelvoOutput.txt");
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(CLogger::LogPath(), home + "/.local/state/gridwatch/KelvoOutput.txt");
  CLogger::GetCLoggerInstance()->WriteToLogFile("UDP Socket Created\n");
  EXPECT_EQ(ReadAll(home + "/.local/state/gridwatch/KelvoOutput.txt"), "UDP Socket Created\n");
}

}  // namespace
