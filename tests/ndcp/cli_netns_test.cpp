// The gridwatch-ndcp command line against responders on the namespace network.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "NetnsHosts.h"

namespace {

// Runs the gridwatch-ndcp program through the shell and checks its exit status, standard output
// and error output. Cli() sends both streams to fixed files under HOME and reads them back into a
// CliResult, so two runs must not overlap. The CommandLine fixture skips without the test network
// and otherwise prepares the log path and password file; a test then starts its peers and holds
// them while the command runs. The tests expect status 0 for success, 1 for a failed search or
// session and 2 for a refused command line.
struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// A missing or empty file gives an empty string, so a missing output shows up as a failed
// comparison.
std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The arguments are pasted into the shell command unquoted, so the shell splits them at spaces and
// would interpret its special characters.
CliResult Cli(const std::string& args) {
  const std::string home = std::getenv("HOME");
  const std::string command = std::string(std::getenv("GW_BIN_DIR")) + "/gridwatch-ndcp " + args + " >" + home +
                              "/cli.out 2>" + home + "/cli.err";
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not an exit code; anything but a normal exit becomes -1,
  // which matches none of the expected statuses.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(home + "/cli.out"), Slurp(home + "/cli.err")};
}

// A closing newline adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

class CommandLine : public testing::Test {
protected:
  void SetUp() override {
    // Skipping in SetUp returns from it at once and also keeps the test body from running.
    NETNS_REQUIRED();
    setenv("GRIDWATCH_NDCP_LOG", (std::string(std::getenv("HOME")) + "/ndcp.log").c_str(), 1);
    passwordFile_ = std::string(std::getenv("HOME")) + "/password";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // command reads it. The tests log in with it to a camera whose password is "pw", so the
    // newline must not count as part of the password.
    std::ofstream(passwordFile_) << "pw\n";
  }
  std::string passwordFile_;
};

TEST_F(CommandLine, DiscoverPrintsOneLinePerIpAddress) {
  // Host 1 has two cameras (one IP address) and answers twice: one line. Host 2: one line.
  auto first = gw::test::netns::Responder(0, {"--twice", "--camera", "port=8081,name=Front,location=Hall",
                                    "--camera", "port=8091,name=Back"});
  auto second = gw::test::netns::Responder(1, {"--camera", "port=8082,model=KELVO:OPAL,name=Yard\tside,location=Gate"});
  const CliResult run = Cli("discover --seconds 1");
  ASSERT_EQ(run.status, 0) << run.err;
  auto lines = Lines(run.out);
  // The two hosts may answer in either order.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0], "192.0.2.11\t8081\t02:00:c0:00:02:0b\tKELVO:ONYX\tFront\tHall");
  // Tabs separate the output fields, so the tab inside the name "Yard\tside" has to come out as a
  // space.
  EXPECT_EQ(lines[1], "192.0.2.12\t8082\t02:00:c0:00:02:0c\tKELVO:OPAL\tYard side\tGate");
}

TEST_F(CommandLine, DiscoverEscapesWhatACameraSaysBeforeItReachesTheTerminal) {
  // A title change (ESC ] ... BEL), a screen clear, backspaces, bytes that are not UTF-8, a
  // right-to-left override, and a backslash of its own.
  auto peer = gw::test::netns::FloodSender(0, {"--rate", "0", "--count", "1", "--device",
                                     "mac=02:00:5e:00:00:01,ip=10.0.0.1\x1b[2J,port=80,"
                                     "name=\x1b]0;owned\x07" "Cam\b\b\xff\xc3\x28\xe2\x80\xae" "Evil\\x41\xc3\xa9"});
  const CliResult run = Cli("discover --seconds 1");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "10.0.0.1\\x1b[2J\t80\tmac-of-10.0.0.1\\x1b[2J\tKELVO:ONYX\t"
            "\\x1b]0;owned\\x07Cam\\x08\\x08\\xff\\xc3(\\u{202E}Evil\\\\x41\xc3\xa9\t\n");
}

TEST_F(CommandLine, DiscoverUnderAFloodEndsAndListsABoundedNumberOfCameras) {
  // The sender invents 300 devices, more than the 256 lines allowed below, and keeps sending for
  // longer than the one-second search.
  auto peer = gw::test::netns::FloodSender(0, {"--rate", "5000", "--devices", "300", "--seconds", "3"});
  const auto start = std::chrono::steady_clock::now();
  const CliResult run = Cli("discover --seconds 1");
  ASSERT_EQ(run.status, 0) << run.err;
  // Well within the test's patience; the benchmark measures the real figure.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const auto lines = Lines(run.out);
  EXPECT_GT(lines.size(), 0u);
  EXPECT_LE(lines.size(), 256u);
}

TEST_F(CommandLine, SetThenGetThroughASession) {
  auto camera = gw::test::netns::Responder(0, {"--camera", "user=admin,password=pw,item=5:five"});
  const std::string session = "02:00:c0:00:02:0b --user admin --password-file " + passwordFile_ + " --timeout 3 ";
  // Item numbers may be decimal or hexadecimal: 0x10 is written here and read back below as 16.
  CliResult run = Cli("set " + session + "9=nine 0x10=sixteen");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  run = Cli("get " + session + "5 9 16 77");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "5\tfive\n9\tnine\n16\tsixteen\n");
  // An item the camera lacks is reported on the error stream only; the status stays 0 and standard
  // output lists just the items found.
  EXPECT_NE(run.err.find("item 77 was not returned"), std::string::npos) << run.err;

  // Opening the stream truncates the file, so "wrong" replaces the former password.
  std::ofstream(passwordFile_) << "wrong";
  run = Cli("get " + session + "5");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("connect failed: error -7"), std::string::npos) << run.err;
  // None of the test's cameras has this address, so the command ends by its one-second timeout.
  run = Cli("get 02:00:c0:00:02:77 --user admin --password-file " + passwordFile_ + " --timeout 1 5");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("error -11"), std::string::npos) << run.err;
}

TEST_F(CommandLine, DiscoverFailsWhenThePortIsTaken) {
  // Index 99 lies past the camera list, so this responder runs in the client namespace and holds
  // the port that the command needs.
  auto holder = gw::test::netns::Responder(99, {"--silent"});
  const CliResult run = Cli("discover --seconds 5");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("discovery failed: error -10"), std::string::npos) << run.err;
}

TEST_F(CommandLine, HelpAndWrongCommandLines) {
  const CliResult help = Cli("--help");
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"discover [--seconds S]", "get MAC", "set MAC", "--password-file"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  // No camera runs here, so a command line that got as far as connecting would end with status 1;
  // status 2 shows that it was refused before that. Among the cases are a password given directly
  // on the command line, a value of 64 characters and a password file that doesn't exist.
  const std::vector<std::string> wrongs = {
       std::string(""), std::string("fly"), std::string("discover --seconds soon"),
        "get 02:00:c0:00:02:0b --user admin --password pw 5", "get nomac --user a --password-file " + passwordFile_ + " 5",
        "get 02:00:c0:00:02:0b --user a 5", "set 02:00:c0:00:02:0b --user a --password-file " + passwordFile_ + " 5",
        "set 02:00:c0:00:02:0b --user a --password-file " + passwordFile_ + " 5=" + std::string(64, 'v'),
        "get 02:00:c0:00:02:0b --user a --password-file /nonexistent 5"};
  for (const std::string& wrong : wrongs) {
    const CliResult run = Cli(wrong);
    EXPECT_EQ(run.status, 2) << wrong;
    EXPECT_FALSE(run.err.empty()) << wrong;
  }
}

}  // namespace
