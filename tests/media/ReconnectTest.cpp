// Self-healing: the pauses between attempts, giving up on a camera that does not answer, and
// coming back after a stream stalls or drops — while the main thread keeps running.
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "Fakes.h"
#include "LoopbackPeers.h"
#include "MediaClips.h"
#include "media/Movie.h"

namespace gw {
namespace {

using namespace std::chrono_literals;
using test::ScriptedOpener;
using Step = ScriptedOpener::Step;

std::vector<MovieState> states(const QSignalSpy& spy) {
  std::vector<MovieState> out;
  for (const QList<QVariant>& args : spy) out.push_back(args.at(0).value<MovieState>());
  return out;
}

TEST(Reconnect, PausesDoubleToHalfAMinuteAndStartShortOnceVideoFlowed) {
  const QString clip = test::clip({"reconnect.mkv", "mpeg4", nullptr, 160, 120, 0.5});
  ASSERT_FALSE(clip.isEmpty());
  auto clock = std::make_shared<test::FakeClock>();
  auto opener = std::make_shared<ScriptedOpener>(std::vector<Step>{
      {Step::Refuse, {}}, {Step::Refuse, {}}, {Step::Refuse, {}}, {Step::Refuse, {}},
      {Step::Refuse, {}}, {Step::Refuse, {}}, {Step::Refuse, {}},
      {Step::Open, clip.toStdString()},  // plays to its end: video flowed, then lost
      {Step::Refuse, {}}, {Step::Refuse, {}}});
  MovieOptions options;
  options.clock = clock;
  options.opener = opener;
  const auto movie = Movie::movieWithURL(QUrl("rtsp://camera.test/live_mpeg4.sdp"), options);
  QSignalSpy spy(movie.get(), &Movie::stateChanged);

  ASSERT_TRUE(QTest::qWaitFor([&] { return opener->hanging(); }, 20000));
  const std::vector<std::chrono::milliseconds> expected{1s, 2s, 4s, 8s, 16s, 30s, 30s,
                                                        1s, 2s, 4s};
  EXPECT_EQ(clock->waits(), expected);
  EXPECT_EQ(opener->calls(), 11u);
  ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 2; }, 5000));
  EXPECT_EQ(states(spy), (std::vector{MovieState::Playing, MovieState::Reconnecting}));
}

TEST(Reconnect, GivesUpOnAHangingOpenExactlyAtTheOpenTimeout) {
  auto clock = std::make_shared<test::FakeClock>();
  auto opener = std::make_shared<ScriptedOpener>(std::vector<Step>{});
  MovieOptions options;
  options.clock = clock;
  options.opener = opener;
  const auto movie = Movie::movieWithURL(QUrl("rtsp://camera.test/live_mpeg4.sdp"), options);

  ASSERT_TRUE(QTest::qWaitFor([&] { return opener->hanging(); }, 5000));
  clock->advance(options.openTimeout - 1ms);
  QTest::qWait(50);
  EXPECT_EQ(opener->calls(), 1u);
  EXPECT_TRUE(clock->waits().empty());

  clock->advance(2ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return opener->calls() == 2; }, 5000));
  EXPECT_EQ(clock->waits(), std::vector<std::chrono::milliseconds>{1s});
  EXPECT_EQ(movie->state(), MovieState::Connecting);  // never had video: not "Reconnecting"
}

// During a pause the camera's port is looked at every two seconds: an answer after it was found
// shut ends the pause; a port that answers all along (a camera that turns the password down)
// changes nothing, the pause is waited out as long as it was.
struct LookCase {
  const char* name;
  OpenError::Kind refusal;
  std::vector<bool> looks;
  std::vector<std::chrono::milliseconds> waits;
};

class PortLooks : public ::testing::TestWithParam<LookCase> {};

TEST_P(PortLooks, EndThePauseOnlyWhenAShutPortAnswersAgain) {
  auto clock = std::make_shared<test::FakeClock>();
  auto opener = std::make_shared<ScriptedOpener>(std::vector<Step>{{Step::Refuse, {}, GetParam().refusal}},
                                                 GetParam().looks);
  MovieOptions options;
  options.clock = clock;
  options.opener = opener;
  options.firstPause = 30s;
  const auto movie = Movie::movieWithURL(QUrl("rtsp://camera.test/live_mpeg4.sdp"), options);
  ASSERT_TRUE(QTest::qWaitFor([&] { return opener->hanging(); }, 10000));
  EXPECT_EQ(clock->waits(), GetParam().waits);
  EXPECT_EQ(opener->calls(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Pauses, PortLooks,
    ::testing::Values(
        LookCase{"RefusedThenBackAtTheThirdLook", OpenError::Kind::NoAnswer, {false, false, true}, {2s, 2s, 2s}},
        LookCase{"RefusedAndBackAtTheFirstLook", OpenError::Kind::NoAnswer, {true}, {2s}},
        LookCase{"PasswordTurnedDownWhileThePortAnswers", OpenError::Kind::RefusedCredentials, {true},
                 std::vector<std::chrono::milliseconds>(15, 2s)},
        LookCase{"OtherFailureThenPortShutAndBack", OpenError::Kind::Other, {true, false, true}, {2s, 2s, 2s}}),
    [](const auto& info) { return std::string(info.param.name); });

// Runs the main event loop until `done`, counting timer ticks to show it was never blocked.
int ticksWhile(const std::function<bool()>& done, int timeoutMs) {
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(10);
  (void)QTest::qWaitFor(done, timeoutMs);
  return ticks;
}

TEST(SilentCamera, IsGivenUpWithinTheOpenTimeoutWhileTheMainThreadRuns) {
  test::SilentListener camera;
  const MovieOptions defaults;
  const auto movie = Movie::movieWithURL(
      QUrl(QStringLiteral("rtsp://127.0.0.1:%1/live_mpeg4.sdp").arg(camera.port())));
  QElapsedTimer elapsed;
  elapsed.start();
  // The first attempt ends at the open timeout, the second starts a pause of 1 s later.
  const auto bound = defaults.openTimeout + defaults.firstPause + 3s;
  const int ticks = ticksWhile([&] { return movie->stats().attempts >= 2; },
                               int(std::chrono::milliseconds(bound).count()));
  ASSERT_GE(movie->stats().attempts, 2u);
  EXPECT_GE(elapsed.elapsed(), (defaults.openTimeout + defaults.firstPause).count() - 50);
  EXPECT_EQ(movie->state(), MovieState::Connecting);
  EXPECT_GT(ticks, 50);  // timers kept firing throughout
}

TEST(SilentCamera, DestroyingAConnectingMovieReturnsPromptly) {
  test::SilentListener camera;
  auto movie = Movie::movieWithURL(
      QUrl(QStringLiteral("rtsp://127.0.0.1:%1/live_mpeg4.sdp").arg(camera.port())));
  QTest::qWait(300);  // the worker is inside the RTSP handshake now
  QElapsedTimer elapsed;
  elapsed.start();
  movie.reset();
  EXPECT_LT(elapsed.elapsed(), 1000);  // not the 6 s the open would otherwise take
}

struct LossCase {
  const char* name;
  test::HttpFeeder::After after;
};

class LostStream : public ::testing::TestWithParam<LossCase> {};

TEST_P(LostStream, ShowsReconnectingAndPlaysAgainOnTheNextConnection) {
  const QString path = test::clip({"feed.ts", "mpeg4", "aac", 320, 240, 1.0});
  ASSERT_FALSE(path.isEmpty());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  test::HttpFeeder camera(file.readAll(), GetParam().after);

  MovieOptions options;
  options.readStallTimeout = 1s;
  const auto movie = Movie::movieWithURL(
      QUrl(QStringLiteral("http://127.0.0.1:%1/video.ts").arg(camera.port())), options);
  QSignalSpy spy(movie.get(), &Movie::stateChanged);
  ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() >= 3; }, 15000));
  // The clip lasts a second, so on a loaded machine the next loss may already have been
  // reported by the time the spy is read: the first loss and recovery are what count.
  std::vector<MovieState> seen = states(spy);
  seen.resize(3);
  EXPECT_EQ(seen, (std::vector{MovieState::Playing, MovieState::Reconnecting, MovieState::Playing}));
  EXPECT_GE(camera.connections(), 2);
}

INSTANTIATE_TEST_SUITE_P(Losses, LostStream,
                         ::testing::Values(LossCase{"Stalls", test::HttpFeeder::After::Stall},
                                           LossCase{"Drops", test::HttpFeeder::After::Close}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PauseAndPlay, PauseStopsWithoutAConnectionAndPlayConnectsAgain) {
  const QString path = test::clip({"pause.mkv", "mpeg4", nullptr, 160, 120, 4.0});
  ASSERT_FALSE(path.isEmpty());
  const auto movie = Movie::movieWithURL(QUrl(test::fileUrl(path)));
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 10000));
  movie->pause();
  EXPECT_EQ(movie->state(), MovieState::Stopped);
  EXPECT_TRUE(movie->currentFrame().isNull());
  QTest::qWait(200);
  const MovieStats paused = movie->stats();
  QTest::qWait(300);
  EXPECT_EQ(movie->stats().videoFramesDecoded, paused.videoFramesDecoded);
  EXPECT_EQ(movie->state(), MovieState::Stopped);

  movie->play();
  EXPECT_EQ(movie->state(), MovieState::Reconnecting);
  ASSERT_TRUE(QTest::qWaitFor([&] { return movie->state() == MovieState::Playing; }, 10000));
  EXPECT_EQ(movie->stats().attempts, paused.attempts + 1);
}

}  // namespace
}  // namespace gw
