// A child process reports its own end, once, however it ends; with small real programs.
#include "recording/ChildProcess.h"

#include <gtest/gtest.h>

#include <QTest>

#include <csignal>

using namespace gw;

namespace {

struct End {
  int status;
  QStringList lastWords;
};

// What one process reported, connected after launch() returned, as every owner connects.
struct Ends {
  explicit Ends(ChildProcess& process) {
    QObject::connect(&process, &ChildProcess::ended, &receiver,
                     [this](int status, const QStringList& lastWords) { seen.push_back({status, lastWords}); });
  }
  // The first end, once a little more time has shown that no second one follows.
  bool waitForOne() {
    if (!QTest::qWaitFor([this] { return !seen.empty(); }, 15000)) return false;
    QTest::qWait(200);
    return seen.size() == 1;
  }
  QObject receiver;
  std::vector<End> seen;
};

std::shared_ptr<ChildProcess> shell(const char* script) {
  return ChildProcess::launch(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(script)});
}

}  // namespace

TEST(ChildProcessEnd, EveryWayOfEndingIsReportedOnceWithItsStatus) {
  const struct {
    const char* what;
    const char* program;
    const char* script;  // for /bin/sh -c; null: no arguments
    int status;
  } cases[] = {
      {"a normal end", "/bin/sh", "exit 0", 0},
      {"a failure", "/bin/sh", "exit 3", 3},
      {"a crash", "/bin/sh", "kill -KILL $$", 128 + SIGTERM},
      {"a start that fails", "/nonexistent/gridwatch-child", nullptr, -1},
  };
  for (const auto& c : cases) {
    const auto process = ChildProcess::launch(
        QString::fromUtf8(c.program), c.script ? QStringList{QStringLiteral("-c"), QString::fromUtf8(c.script)} : QStringList{});
    Ends ends(*process);
    ASSERT_TRUE(ends.waitForOne()) << c.what << ": " << ends.seen.size() << " ends";
    EXPECT_EQ(ends.seen[0].status, c.status) << c.what;
  }
}

// ffmpeg ends with 255, or by the signal itself, after the SIGTERM it was sent, with a complete
// file; a process that fails for another reason while ending still says so.
TEST(ChildProcessEnd, AnEndAskedForIsANormalEndUnlessTheProcessSaysOtherwise) {
  const struct {
    const char* what;
    const char* script;
    int status;
  } cases[] = {
      {"ended by the signal", "echo ready; exec sleep 60", 0},
      {"ends with 255", "trap 'kill $!; exit 255' TERM; echo ready; sleep 60 & wait", 0},
      {"ends with 1", "trap 'kill $!; exit 1' TERM; echo ready; sleep 60 & wait", 1},
  };
  for (const auto& c : cases) {
    const auto process = shell(c.script);
    Ends ends(*process);
    // Asked once it runs its script, so the trap is in place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process->outputTailLines().contains("ready"); }, 15000)) << c.what;
    process->requestTerminate();
    ASSERT_TRUE(ends.waitForOne()) << c.what;
    EXPECT_EQ(ends.seen[0].status, c.status) << c.what;
  }
}

TEST(ChildProcessEnd, ItsLastWordsComeWithoutCredentials) {
  const auto process =
      shell("echo 'Input #0, rtsp, from rtsp://admin:s3cret@127.0.0.1:554/live:'; echo 'pipe:0: Connection refused' >&2; exit 1");
  Ends ends(*process);
  ASSERT_TRUE(ends.waitForOne());
  const QStringList& words = ends.seen[0].lastWords;
  EXPECT_EQ(words, (QStringList{"Input #0, rtsp, from rtsp://127.0.0.1:554/live:", "pipe:0: Connection refused"}));
  EXPECT_EQ(ChildProcess::lastOutputLine(words), "Connection refused") << "the input's name means nothing to a user";
}

// The snapshot window lets go of a process it has asked to end; the process lives on until
// it has reported its end, and no longer.
TEST(ChildProcessEnd, AProcessLetGoOfStillReportsItsEndAndIsThenReleased) {
  auto process = shell("sleep 0.3");
  std::weak_ptr<ChildProcess> watched = process;
  Ends ends(*process);
  process.reset();
  ASSERT_FALSE(watched.expired()) << "released while it runs";
  ASSERT_TRUE(ends.waitForOne());
  EXPECT_EQ(ends.seen[0].status, 0);
  EXPECT_TRUE(watched.expired());
}
