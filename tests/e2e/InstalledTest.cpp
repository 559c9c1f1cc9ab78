// The installed program, as `make install` leaves it: the build installed with `cmake --install
// <build> --prefix <temporary folder>`, then the installed gridwatch asked for its version
// without a display, read for what it needs of the system (no GStreamer; LIVE555 from its own
// lib/gridwatch/ through a run path relative to itself) and started on a private X server,
// where it shows a simulator camera live. The folder goes when the tests end.
#include "Processes.h"
#include "WallScreen.h"

#include "CamsimProcess.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include <sys/wait.h>

using namespace gw::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

bool exitedWith(int status, int code) { return WIFEXITED(status) && WEXITSTATUS(status) == code; }

// The NEEDED entries of an ELF file's dynamic section (readelf -d).
std::set<std::string> neededOf(const std::string& path) {
  std::set<std::string> out;
  std::istringstream lines(run({"readelf", "-d", path}, Env{}, 30s).out);
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find("(NEEDED)") == std::string::npos ? std::string::npos : line.find('[');
    if (open != std::string::npos) out.insert(line.substr(open + 1, line.find(']', open) - open - 1));
  }
  return out;
}

// The LIVE555 libraries, by the start of their file names.
const char* const kLive555[] = {"libliveMedia.so", "libgroupsock.so", "libBasicUsageEnvironment.so",
                                "libUsageEnvironment.so"};

class Installed : public ::testing::Test {
 protected:
  // One installation for all the tests: what they check is the same installed tree.
  static void SetUpTestSuite() {
    std::string pattern = (env("TMPDIR").empty() ? std::string("/tmp") : env("TMPDIR")) + "/gridwatch-install.XXXXXX";
    if (!::mkdtemp(pattern.data())) return;
    prefix_ = pattern;
    const std::string log = prefix_ + ".log";
    ChildProcess install({env("GW_CMAKE"), "--install", env("GRIDWATCH_BUILD_DIR"), "--prefix", prefix_}, Env{},
                         log, log);
    const std::optional<int> status = install.waitExit(180s);
    installed_ = status && exitedWith(*status, 0);
    installLog_ = tail(readFile(log));
    fs::remove(log);
  }
  static void TearDownTestSuite() {
    if (!prefix_.empty()) fs::remove_all(prefix_);
  }
  void SetUp() override {
    ASSERT_FALSE(prefix_.empty()) << "no temporary folder";
    ASSERT_TRUE(installed_) << "cmake --install failed:\n" << installLog_;
  }

  static std::string program(const std::string& name) { return prefix_ + "/bin/" + name; }
  static inline std::string prefix_;
  static inline std::string installLog_;
  static inline bool installed_ = false;
};

TEST_F(Installed, TellsItsVersionAndItsLibrariesWithoutADisplay) {
  // Nothing that could stand in for a display: no X, no Wayland, no offscreen platform.
  const RunResult r = run({"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM",
                           program("gridwatch"), "--version"},
                          Env{}, 30s);
  EXPECT_TRUE(exitedWith(r.status, 0)) << "wait status " << r.status << ", output:\n" << r.out;
  EXPECT_EQ(r.out.substr(0, r.out.find("FFmpeg ")),
            "Gridwatch " + env("GW_VERSION") + "\nLIVE555 " + env("GW_LIVE555_VERSION") + "\n");
  EXPECT_NE(r.out.find("\nQt 6."), std::string::npos) << r.out;
}

// What the desktop and software centres read of the installation passes their own checks; the
// icon is there at every size of the theme, the manual page too.
TEST_F(Installed, LooksInstalledToTheDesktop) {
  const std::string share = prefix_ + "/share";
  const std::string desktop = share + "/applications/example.kelvo.Gridwatch.desktop";
  const RunResult desktopCheck = run({"/bin/sh", "-c", "desktop-file-validate \"$0\" 2>&1", desktop}, Env{}, 30s);
  EXPECT_TRUE(exitedWith(desktopCheck.status, 0) && desktopCheck.out.empty()) << desktopCheck.out;
  const std::string metainfo = share + "/metainfo/example.kelvo.Gridwatch.metainfo.xml";
  const RunResult metaCheck = run({"appstreamcli", "validate", "--no-net", metainfo}, Env{}, 60s);
  EXPECT_TRUE(exitedWith(metaCheck.status, 0)) << metaCheck.out;
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string dims = std::to_string(size) + "x" + std::to_string(size);
    const QImage icon(QString::fromStdString(share + "/icons/hicolor/" + dims + "/apps/gridwatch.png"));
    EXPECT_EQ(icon.size(), QSize(size, size)) << dims;
  }
  EXPECT_TRUE(fs::exists(share + "/icons/hicolor/scalable/apps/gridwatch.svg"));
  EXPECT_EQ(readFile(share + "/man/man1/gridwatch.1").rfind(".TH GRIDWATCH 1 ", 0), 0u);
}

TEST_F(Installed, NeedsNoGStreamerLibrary) {
  const std::set<std::string> needed = neededOf(program("gridwatch"));
  ASSERT_FALSE(needed.empty()) << "readelf found no NEEDED entries in " << program("gridwatch");
  for (const std::string& library : needed) EXPECT_NE(library.rfind("libgst", 0), 0u) << "gridwatch needs " << library;
}

// Every library the programs need is found, LIVE555's in the installation's own folder when
// the build used the unpacked copy (the system has none then), by way of the program's folder.
TEST_F(Installed, FindsLive555InItsOwnFolder) {
  const bool privateCopy = env("GW_LIVE555_PRIVATE") == "ON";
  const fs::path privateDir = fs::path(prefix_) / "lib/gridwatch";
  for (const char* name : {"gridwatch", "gridwatch-rtsp"}) {
    const RunResult ldd = run({"ldd", program(name)}, Env{}, 30s);
    ASSERT_TRUE(exitedWith(ldd.status, 0)) << "ldd " << name << ":\n" << ldd.out;
    EXPECT_EQ(ldd.out.find("not found"), std::string::npos) << name << ":\n" << ldd.out;
    for (const char* live : kLive555) {
      const size_t at = ldd.out.find(std::string(live) + ".");
      ASSERT_NE(at, std::string::npos) << name << " does not load " << live << ":\n" << ldd.out;
      if (!privateCopy) continue;
      // "libliveMedia.so.122 => /tmp/…/bin/../lib/gridwatch/libliveMedia.so.122 (0x…)"
      const size_t from = ldd.out.find("=> ", at) + 3;
      const std::string path = ldd.out.substr(from, ldd.out.find(' ', from) - from);
      EXPECT_NE(path.find("/bin/../"), std::string::npos) << name << ": " << path << " not found through $ORIGIN";
      EXPECT_EQ(fs::weakly_canonical(path).parent_path(), fs::weakly_canonical(privateDir)) << name << ": " << path;
    }
  }
}

TEST_F(Installed, ShowsASimulatorCameraLive) {
  CamsimProcess cams({.cameras = 1});
  ASSERT_TRUE(cams.ready()) << cams.error();
  // The demo's profile of simulated cameras, with this one camera.
  const RunResult profile = run({env("GRIDWATCH_SOURCE_DIR") + "/scripts/write-camera-profile", env("XDG_CONFIG_HOME"),
                                 cams.host(), std::to_string(cams.port(1)), "1"},
                                Env{}, 30s);
  ASSERT_TRUE(exitedWith(profile.status, 0));

  const std::string dir = env("HOME");
  XvfbServer xvfb(dir + "/xvfb.log");
  ASSERT_TRUE(xvfb.ok());
  ScreenGrabber grabber(xvfb.display());
  ASSERT_TRUE(grabber.ok());
  // The installed program finds its resources beside itself (share/gridwatch), not the build's.
  Env programEnv{{"DISPLAY", xvfb.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"GRIDWATCH_RESOURCES", ""}};
  if (env("LSAN_OPTIONS").empty())
    programEnv["LSAN_OPTIONS"] = "suppressions=" + env("GRIDWATCH_SOURCE_DIR") + "/tests/support/lsan.supp";
  ChildProcess gridwatch({program("gridwatch")}, programEnv, dir + "/gridwatch.out", dir + "/gridwatch.err");
  auto log = [&] { return tail(readFile(dir + "/gridwatch.err")); };
  const std::string window = findWindow(xvfb.display(), "Kelvo Gridwatch", 60s);
  ASSERT_FALSE(window.empty()) << "no wall window\n" << log();
  xdotool(xvfb.display(), {"windowfocus", "--sync", window});
  xdotool(xvfb.display(), {"key", "ctrl+9"});  // the nine-tile layout, whose tiles the screen reading finds

  // The camera's tile shows its pictures, each with the simulator's send timestamp; a moment
  // later a newer one, and the picture has changed.
  QImage first;
  QRect view;
  std::optional<std::int64_t> firstStamp;
  ASSERT_TRUE(waitFor(
      [&] {
        first = grabber.grab();
        const QRect box = locateDisplayBox(first);
        if (box.isEmpty()) return false;
        view = nineTileRects(box)[0].view;
        return bool(firstStamp = readStamp(first, view));
      },
      60s, 250ms))
      << "the camera's tile showed no picture\n"
      << log();
  std::this_thread::sleep_for(1500ms);
  QImage second;
  std::optional<std::int64_t> secondStamp;
  ASSERT_TRUE(waitFor([&] { return bool(secondStamp = readStamp(second = grabber.grab(), view)); }, 20s)) << log();
  EXPECT_GT(*secondStamp, *firstStamp) << "no newer picture";
  EXPECT_NE(first.copy(view), second.copy(view)) << "the picture did not change";

  // Ctrl+Q and the quit alert's default button.
  xdotool(xvfb.display(), {"key", "ctrl+q"});
  std::this_thread::sleep_for(1500ms);
  xdotool(xvfb.display(), {"key", "Return"});
  const std::optional<int> status = gridwatch.waitExit(30s);
  ASSERT_TRUE(status) << "the program did not quit";
  EXPECT_TRUE(exitedWith(*status, 0)) << "wait status " << *status << "\n" << log();
}

}  // namespace
