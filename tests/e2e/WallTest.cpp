// The camera wall end to end: the real program on a private X server (Xvfb), its cameras
// served by the camera simulator on loopback, driven the way a user drives it (xdotool: mouse
// and keyboard) and read back from screen grabs: the pictures, the send timestamps every
// simulated frame carries, the camera names drawn into them and the selection frame.
//
// Each test has its own X server, simulator, settings file (under the test's own
// XDG_CONFIG_HOME) and program; all of them are ended by their pids.
#include "Processes.h"
#include "WallScreen.h"

#include "CamsimProcess.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <sys/wait.h>

using namespace gw::test;
using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

struct Slot {
  std::string name;
  int port;
  std::string subStream{};  // the camera's sub stream address, if it has one
};

// The settings file the program reads at start: the cameras in slots 1 … n, on loopback, and
// the setup flag that opens the wall and connects every slot.
void writeProfile(const std::vector<Slot>& profileSlots, const std::string& more = "") {
  const std::string dir = env("XDG_CONFIG_HOME") + "/gridwatch";
  std::filesystem::create_directories(dir);
  std::ofstream ini(dir + "/gridwatch.ini");
  ini << "[General]\nappSetupFlag=SET\n" << more;
  for (size_t k = 0; k < profileSlots.size(); ++k) {
    ini << "NameCam" << k + 1 << "=" << profileSlots[k].name << "\n";
    ini << "URLCam" << k + 1 << "=127.0.0.1\n";
    ini << "PortCam" << k + 1 << "=" << profileSlots[k].port << "\n";
    if (!profileSlots[k].subStream.empty()) ini << "SubStreamURLCam" << k + 1 << "=" << profileSlots[k].subStream << "\n";
  }
}

// The end of the camera name as the simulator draws it ("Camera k" at the top left, in
// "Sans Bold 16", followed by the clock), in the pixels of a 640 × 480 frame: "ra k", where the
// names differ, and not the clock.
const QRect kNameArea(90, 26, 50, 26);
// With cameras 10 and above, one digit further: "ra 1" begins "ra 10" too.
const QRect kTwoDigitNameArea(90, 26, 66, 26);

// One still of every camera, taken with the ffmpeg program straight from the simulator.
std::vector<QImage> referenceFrames(CamsimProcess& cams) {
  const std::string dir = env("HOME");
  std::vector<std::unique_ptr<ChildProcess>> grabs;
  for (int k = 1; k <= cams.options().cameras; ++k)
    grabs.push_back(std::make_unique<ChildProcess>(
        std::vector<std::string>{"ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i",
                                 cams.rtspUrl(k), "-frames:v", "1", "-y", dir + "/ref-" + std::to_string(k) + ".png"},
        Env{}, "", dir + "/ref-" + std::to_string(k) + ".log"));
  std::vector<QImage> frames;
  for (int k = 1; k <= cams.options().cameras; ++k) {
    grabs[size_t(k - 1)]->waitExit(30s);
    frames.emplace_back(QString::fromStdString(dir + "/ref-" + std::to_string(k) + ".png"));
  }
  return frames;
}

// How far the name shown in `picture` (the screen area where a frame is shown) is from each
// camera's name: 1 − the best normalised correlation, index k − 1 for camera k.
std::vector<double> nameDistances(const QImage& screen, const QRect& picture, const std::vector<QImage>& refs,
                                  const QRect& nameArea) {
  std::vector<double> out;
  for (const QImage& ref : refs) {
    const QImage scaled = ref.scaled(picture.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double sx = double(picture.width()) / ref.width();
    const double sy = double(picture.height()) / ref.height();
    const QRect area(qRound(nameArea.x() * sx), qRound(nameArea.y() * sy), qRound(nameArea.width() * sx),
                     qRound(nameArea.height() * sy));
    out.push_back(1.0 - bestLumaCorrelation(screen, picture.topLeft() + area.topLeft(), scaled.copy(area), 4));
  }
  return out;
}

std::string describe(const std::vector<double>& v) {
  std::ostringstream s;
  for (size_t i = 0; i < v.size(); ++i) s << (i ? ", " : "") << "camera " << i + 1 << ": " << v[i];
  return s.str();
}

// The camera a picture on the screen shows, by its drawn name: 0 when no name is clearly the
// nearest (every other at least twice as far).
int cameraShownIn(const QImage& screen, const QRect& picture, const std::vector<QImage>& refs,
                  std::vector<double>* distances = nullptr) {
  const std::vector<double> d = nameDistances(screen, picture, refs, kNameArea);
  if (distances) *distances = d;
  size_t best = 0;
  for (size_t i = 1; i < d.size(); ++i)
    if (d[i] < d[best]) best = i;
  for (size_t i = 0; i < d.size(); ++i)
    if (i != best && d[i] < d[best] * 2.0) return 0;
  return int(best) + 1;
}

// Xvfb, a screen reader on it and the program, started on the profile written before.
class WallSession {
 public:
  explicit WallSession(const std::string& screen = "1280x800x24")
      : dir_(env("HOME")),
        xvfb_(dir_ + "/xvfb.log", screen),
        grabber_(xvfb_.display()) {
    if (!xvfb_.ok() || !grabber_.ok()) return;
    // The test build is sanitized; the program inherits the sanitizer options of the test run.
    Env programEnv{{"DISPLAY", xvfb_.display()}, {"QT_QPA_PLATFORM", "xcb"}};
    if (env("LSAN_OPTIONS").empty())
      programEnv["LSAN_OPTIONS"] = "suppressions=" + env("GRIDWATCH_SOURCE_DIR") + "/tests/support/lsan.supp";
    program_ = std::make_unique<ChildProcess>(std::vector<std::string>{env("GW_PROGRAM")}, programEnv,
                                              dir_ + "/gridwatch.out", dir_ + "/gridwatch.err");
    const RunResult found = xdotool({"search", "--sync", "--limit", "1", "--name", "Kelvo Gridwatch"}, 60s);
    window_ = found.out.substr(0, found.out.find('\n'));
  }

  bool ok() const { return !window_.empty(); }
  std::string whyNot() const { return "display " + xvfb_.display() + ", program log:\n" + programLog(); }
  std::string programLog() const { return tail(readFile(dir_ + "/gridwatch.err")); }
  ChildProcess& program() { return *program_; }
  const std::string& window() const { return window_; }

  RunResult xdotool(std::vector<std::string> args, std::chrono::milliseconds timeout = 10s) {
    args.insert(args.begin(), "xdotool");
    return run(args, Env{{"DISPLAY", xvfb_.display()}}, timeout);
  }
  void click(QPoint at, int count = 1) {
    xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "--repeat", std::to_string(count),
             "--delay", "80", "1"});
  }
  void key(const std::string& keys) { xdotool({"key", keys}); }

  QImage grab() { return grabber_.grab(); }
  QSize screenSize() const { return grabber_.screenSize(); }

  // Ctrl+Q and the quit alert's default button (Quit); the program's wait status.
  std::optional<int> quit() {
    key("ctrl+q");
    std::this_thread::sleep_for(1500ms);
    key("Return");
    return program_->waitExit(30s);
  }

 private:
  std::string dir_;
  XvfbServer xvfb_;
  ScreenGrabber grabber_;
  std::unique_ptr<ChildProcess> program_;
  std::string window_;
};

// The stamps shown in the views of the given slots, all of them or none.
template <class Tiles>
std::optional<std::vector<std::int64_t>> stampsOf(const QImage& screen, const Tiles& tiles, const std::vector<int>& wanted) {
  std::vector<std::int64_t> out;
  for (int n : wanted) {
    const auto ms = readStamp(screen, tiles[size_t(n - 1)].view);
    if (!ms) return std::nullopt;
    out.push_back(*ms);
  }
  return out;
}

const std::vector<int> kAllSlots{1, 2, 3, 4, 5, 6, 7, 8, 9};

// Grabs the screen until the display box is on it and each wanted tile of `rectsOf(box)` shows a
// stamp: the last grab, the box, the tiles and their stamps.
template <class Tiles, class RectsOf>
bool waitForTiles(WallSession& wall, RectsOf rectsOf, const std::vector<int>& wanted, std::chrono::seconds timeout,
                  QImage& shot, QRect& box, Tiles& tiles, std::optional<std::vector<std::int64_t>>& stamps) {
  return waitFor(
      [&] {
        shot = wall.grab();
        box = locateDisplayBox(shot);
        if (box.isEmpty()) return false;
        tiles = rectsOf(box);
        return bool(stamps = stampsOf(shot, tiles, wanted));
      },
      timeout, 250ms);
}

void expectNoSanitizerReport(const std::string& log) {
  EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << tail(log);
  EXPECT_EQ(log.find("ERROR: LeakSanitizer"), std::string::npos) << tail(log);
  EXPECT_EQ(log.find("runtime error:"), std::string::npos) << tail(log);
}

TEST(Wall, NineCamerasPlayLiveAndTheWallAnswersTheMouseTheKeyboardAndACameraThatComesBack) {
  CamsimProcess cams({.cameras = 9, .extraArgs = {}});
  ASSERT_TRUE(cams.ready()) << cams.error();
  const std::vector<QImage> refs = referenceFrames(cams);
  for (size_t k = 0; k < refs.size(); ++k) ASSERT_EQ(refs[k].size(), QSize(640, 480)) << "no still of camera " << k + 1;
  std::vector<Slot> profileSlots;
  for (int k = 1; k <= 9; ++k) profileSlots.push_back({cams.cameraName(k), cams.port(k)});
  writeProfile(profileSlots);

  WallSession wall;
  ASSERT_TRUE(wall.ok()) << wall.whyNot();
  // The wall opens in the one-tile layout; its nine-tile button is third in the toolbox row.
  wall.xdotool({"mousemove", "--window", wall.window(), "124", "44", "click", "1"});

  // Nine tiles, each with its own camera's moving pictures.
  QImage first;
  QRect box;
  std::array<TileRects, 9> tiles{};
  std::optional<std::vector<std::int64_t>> firstStamps;
  ASSERT_TRUE(waitForTiles(wall, nineTileRects, kAllSlots, 90s, first, box, tiles, firstStamps))
      << "not every tile showed a picture with its stamp; box " << box.x() << "," << box.y() << " " << box.width()
      << "x" << box.height() << "\n"
      << wall.programLog();
  first.save(QString::fromStdString(env("HOME") + "/nine.png"));
  std::this_thread::sleep_for(1500ms);
  QImage second;
  std::optional<std::vector<std::int64_t>> secondStamps;
  ASSERT_TRUE(waitFor([&] { return bool(secondStamps = stampsOf(second = wall.grab(), tiles, kAllSlots)); }, 20s));
  for (int n = 1; n <= 9; ++n) {
    const QRect view = tiles[size_t(n - 1)].view;
    EXPECT_NE(first.copy(view), second.copy(view)) << "tile " << n << " did not change";
    EXPECT_GT((*secondStamps)[size_t(n - 1)], (*firstStamps)[size_t(n - 1)]) << "tile " << n << " showed no newer frame";
    std::vector<double> distances;
    EXPECT_EQ(cameraShownIn(second, pictureRectIn(view), refs, &distances), n)
        << "tile " << n << " does not carry its camera's name; " << describe(distances);
  }

  // Slot 1 is selected at start; a click selects another tile: the white frame moves there.
  EXPECT_GT(whiteFrameShare(second, tiles[0]), 0.9);
  wall.click(tiles[4].view.center());
  auto framedOnly = [&](int slot) {
    const QImage shot = wall.grab();
    for (int n = 1; n <= 9; ++n) {
      const double share = whiteFrameShare(shot, tiles[size_t(n - 1)]);
      if (n == slot ? share < 0.9 : share > 0.1) return false;
    }
    return true;
  };
  EXPECT_TRUE(waitFor([&] { return framedOnly(5); }, 10s)) << "the click did not move the white frame to tile 5";

  // A double click shows the tile full screen, over the whole wall; Escape brings it back.
  wall.click(tiles[4].view.center(), 2);
  const QRect screen(QPoint(0, 0), wall.screenSize());
  const QRect fullPicture = pictureRectIn(screen);
  EXPECT_TRUE(waitFor(
      [&] {
        const QImage shot = wall.grab();
        return locateDisplayBox(shot).isEmpty() && readStamp(shot, fullPicture) &&
               cameraShownIn(shot, fullPicture, refs) == 5;
      },
      15s, 250ms))
      << "camera 5 is not shown full screen";
  wall.key("Escape");
  EXPECT_TRUE(waitFor(
      [&] {
        const QImage shot = wall.grab();
        return locateDisplayBox(shot) == box && stampsOf(shot, tiles, kAllSlots) &&
               cameraShownIn(shot, pictureRectIn(tiles[4].view), refs) == 5;
      },
      15s, 250ms))
      << "Escape did not bring the nine tiles back";

  // Camera 3 stops streaming: its tile shows no newer pictures while the others go on. Once it
  // streams again the tile picks it up by itself.
  ASSERT_TRUE(cams.stopStream(3));
  const std::int64_t stoppedAt = wallClockMs();
  std::this_thread::sleep_for(4s);
  {
    const QImage shot = wall.grab();
    const auto three = readStamp(shot, tiles[2].view);
    if (three) {
      EXPECT_LT(*three, stoppedAt + 1000) << "tile 3 still shows new pictures";
    }
    const auto others = stampsOf(shot, tiles, {1, 2, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(others) << "the other tiles stopped too";
    for (std::int64_t ms : *others) EXPECT_GT(ms, stoppedAt + 2000);
  }
  ASSERT_TRUE(cams.startStream(3));
  const std::int64_t startedAt = wallClockMs();
  EXPECT_TRUE(waitFor(
      [&] {
        const auto three = readStamp(wall.grab(), tiles[2].view);
        return three && *three > startedAt;
      },
      60s, 250ms))
      << "camera 3 did not come back on its tile\n"
      << wall.programLog();

  // Back from full screen the wall window waits for a click before it takes keys again.
  wall.click(tiles[4].view.center());
  const std::optional<int> status = wall.quit();
  ASSERT_TRUE(status) << "the program did not quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n"
                                                                << wall.programLog();
  expectNoSanitizerReport(readFile(env("HOME") + "/gridwatch.err"));
}

// Sixteen cameras at once on the sixteen-tile layout the last run left, the window filling a
// 1920 × 1080 screen: every tile shows its own camera's moving pictures.
TEST(Wall, SixteenCamerasPlayLiveOnTheSixteenTileLayout) {
  CamsimProcess cams({.cameras = 16, .extraArgs = {}});
  ASSERT_TRUE(cams.ready()) << cams.error();
  const std::vector<QImage> refs = referenceFrames(cams);
  std::vector<Slot> profileSlots;
  for (int k = 1; k <= 16; ++k) profileSlots.push_back({cams.cameraName(k), cams.port(k)});
  writeProfile(profileSlots, "WallLayout=16\n");

  WallSession wall("1920x1080x24");
  ASSERT_TRUE(wall.ok()) << wall.whyNot();
  wall.xdotool({"windowsize", wall.window(), "1920", "1080"});
  std::vector<int> all;
  for (int k = 1; k <= 16; ++k) all.push_back(k);
  QImage first;
  QRect box;
  std::vector<TileRects> tiles;
  std::optional<std::vector<std::int64_t>> firstStamps;
  ASSERT_TRUE(waitForTiles(wall, [](const QRect& b) { return gridTileRects(b, 4, 4); }, all, 120s, first, box, tiles,
                           firstStamps))
      << "not every one of the sixteen tiles showed a picture with its stamp; box " << box.width() << "x"
      << box.height() << "\n"
      << wall.programLog();
  first.save(QString::fromStdString(env("HOME") + "/sixteen.png"));
  std::this_thread::sleep_for(1500ms);
  QImage second;
  std::optional<std::vector<std::int64_t>> secondStamps;
  ASSERT_TRUE(waitFor([&] { return bool(secondStamps = stampsOf(second = wall.grab(), tiles, all)); }, 20s));
  for (int n = 1; n <= 16; ++n) {
    EXPECT_GT((*secondStamps)[size_t(n - 1)], (*firstStamps)[size_t(n - 1)]) << "tile " << n << " showed no newer frame";
    // Small pictures: the own name nearest, every other at least 1.5 times as far.
    const std::vector<double> d = nameDistances(second, pictureRectIn(tiles[size_t(n - 1)].view), refs, kTwoDigitNameArea);
    for (size_t k = 0; k < d.size(); ++k) {
      if (int(k) + 1 == n) continue;
      EXPECT_GT(d[k], 1.5 * d[size_t(n - 1)]) << "tile " << n << " does not carry its camera's name; " << describe(d);
    }
  }
  const std::optional<int> status = wall.quit();
  ASSERT_TRUE(status) << "the program did not quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status;
  expectNoSanitizerReport(readFile(env("HOME") + "/gridwatch.err"));
}

// The wall opens with slot 1 pointing at a port that accepts the connection and never says a
// word. The window keeps answering the keyboard at once, while that camera is being opened,
// given up and tried again.
TEST(Wall, ACameraThatAcceptsAndNeverAnswersLeavesTheWindowResponsive) {
  CamsimProcess cams({.cameras = 8});
  ASSERT_TRUE(cams.ready()) << cams.error();
  SilentListener silent;
  ASSERT_GT(silent.port(), 0);
  std::vector<Slot> profileSlots{{"Silent", silent.port()}};
  for (int k = 1; k <= 8; ++k) profileSlots.push_back({cams.cameraName(k), cams.port(k)});
  writeProfile(profileSlots);

  WallSession wall;
  ASSERT_TRUE(wall.ok()) << wall.whyNot();
  ASSERT_TRUE(waitFor([&] { return silent.accepted() >= 1; }, 30s)) << "the silent port was never tried";

  const std::vector<int> nineWithVideo{2, 3, 4, 5, 6, 7, 8, 9};
  QRect box;
  wall.key("ctrl+9");
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage shot = wall.grab();
        box = locateDisplayBox(shot);
        return !box.isEmpty() && stampsOf(shot, nineTileRects(box), nineWithVideo);
      },
      90s, 250ms))
      << "the eight cameras did not show in the nine-tile layout\n"
      << wall.programLog();
  EXPECT_FALSE(readStamp(wall.grab(), nineTileRects(box)[0].view)) << "the silent camera shows pictures";

  // Four tiles: slots 2 to 4 show video where the four-tile layout puts them, and the middle of
  // the nine-tile layout holds no picture.
  const auto nine = nineTileRects(box);
  const auto four = fourTileRects(box);
  auto fourShown = [&](const QImage& shot) {
    return stampsOf(shot, four, {2, 3, 4}) && !readStamp(shot, nine[4].view);
  };
  auto nineShown = [&](const QImage& shot) { return bool(stampsOf(shot, nine, nineWithVideo)); };

  // For 20 s, longer than the wall gives a camera to answer, switch layouts by keyboard.
  const auto until = Clock::now() + 20s;
  int switches = 0;
  std::chrono::milliseconds slowest{0};
  for (bool toFour = true; Clock::now() < until; toFour = !toFour, ++switches) {
    const auto pressed = Clock::now();
    wall.key(toFour ? "ctrl+4" : "ctrl+9");
    ASSERT_TRUE(waitFor([&] { return toFour ? fourShown(wall.grab()) : nineShown(wall.grab()); }, 3s, 50ms))
        << "switch " << switches + 1 << " to the " << (toFour ? "four" : "nine")
        << "-tile layout did not show within 3 s of its shortcut; the silent port was accepted "
        << silent.accepted() << " times\n"
        << wall.programLog();
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - pressed));
    std::this_thread::sleep_for(300ms);
  }
  std::printf("%d layout switches, the slowest shown %lld ms after its shortcut\n", switches,
              static_cast<long long>(slowest.count()));
  EXPECT_TRUE(waitFor([&] { return silent.accepted() >= 2; }, 20s))
      << "the silent camera was not given up and tried again";

  const std::optional<int> status = wall.quit();
  ASSERT_TRUE(status) << "the program did not quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "wait status " << *status << "\n"
                                                                << wall.programLog();
  expectNoSanitizerReport(readFile(env("HOME") + "/gridwatch.err"));
}

// Share of an area's pixels that are not black: near 0 for a tile or screen with no picture.
double litShare(const QImage& shot, const QRect& area) {
  const QRect r = area.intersected(shot.rect());
  if (r.isEmpty()) return 0;
  int lit = 0;
  for (int y = r.top(); y <= r.bottom(); y += 2)
    for (int x = r.left(); x <= r.right(); x += 2) {
      const QRgb p = shot.pixel(x, y);
      if (qRed(p) + qGreen(p) + qBlue(p) > 48) ++lit;
    }
  return double(lit) / (((r.width() + 1) / 2) * ((r.height() + 1) / 2));
}

// Cameras with a main (640 x 480) and a sub stream (320 x 240): the nine-tile wall plays the
// sub streams; a double click takes a tile to full screen on its main stream and Escape back to
// the sub stream, and through both changes a screen grab every 20 ms never finds the tile's
// place black: it keeps the last picture of the stream it leaves until the other one shows.
TEST(Wall, ATileChangingStreamsNeverGoesBlack) {
  CamsimProcess cams({.cameras = 4, .subSize = "320x240"});
  ASSERT_TRUE(cams.ready()) << cams.error();
  std::vector<Slot> profileSlots;
  for (int k = 1; k <= 4; ++k) profileSlots.push_back({cams.cameraName(k), cams.port(k), cams.subRtspUrl(k)});
  writeProfile(profileSlots);
  WallSession wall;
  ASSERT_TRUE(wall.ok()) << wall.whyNot();
  wall.key("ctrl+9");
  QRect box;
  std::array<TileRects, 9> tiles{};
  ASSERT_TRUE(waitFor(
      [&] {
        const QImage shot = wall.grab();
        box = locateDisplayBox(shot);
        if (box.isEmpty()) return false;
        tiles = nineTileRects(box);
        return bool(stampsOf(shot, tiles, {1, 2, 3, 4}));
      },
      90s, 250ms))
      << wall.programLog();
  auto serves = [&](int k, char stream) {
    const auto c = cams.clients(k);
    return c && (stream == 'm' ? c->main == 1 && c->sub == 0 : c->sub == 1 && c->main == 0);
  };
  ASSERT_TRUE(waitFor([&] { return serves(1, 's') && serves(2, 's') && serves(3, 's') && serves(4, 's'); }, 30s))
      << "the nine-tile wall does not play the sub streams";

  const QRect screen(QPoint(0, 0), wall.screenSize());
  const struct {
    const char* change;
    std::function<void()> act;
    char stream;  // what camera 2 serves once the change is over
    QRect area;   // where its picture is, throughout
  } changes[] = {
      {"full screen", [&] { wall.click(tiles[1].view.center(), 2); }, 'm', pictureRectIn(tiles[1].view)},
      {"back", [&] { wall.key("Escape"); }, 's', pictureRectIn(tiles[1].view)},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    c.act();
    int grabs = 0;
    int blackGrabs = 0;
    const auto until = Clock::now() + 30s;
    std::optional<Clock::time_point> doneAt;
    while (Clock::now() < until && (!doneAt || Clock::now() < *doneAt + 1s)) {
      const QImage shot = wall.grab();
      // In full screen the tile's picture fills the middle of the screen; on the wall it sits in
      // its tile; during the moment between, it is in one place or the other.
      const bool full = locateDisplayBox(shot).isEmpty();
      const QRect area = full ? pictureRectIn(screen) : c.area;
      if (litShare(shot, area) < 0.5) {
        if (!blackGrabs++) shot.save(QString::fromStdString(env("HOME") + "/black-" + c.change + ".png"));
      }
      ++grabs;
      if (!doneAt && serves(2, c.stream)) doneAt = Clock::now();
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(doneAt) << "camera 2 does not serve the expected stream";
    EXPECT_EQ(blackGrabs, 0) << "of " << grabs << " grabs";
  }
  const std::optional<int> status = wall.quit();
  ASSERT_TRUE(status) << "the program did not quit";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << wall.programLog();
  expectNoSanitizerReport(readFile(env("HOME") + "/gridwatch.err"));
}

}  // namespace
