// The program against RTSP servers that are not the camera simulator: GStreamer's rtsp-server
// from a Python script (tests/support/foreign-rtsp-server), each on a path of its own, choosing
// its own track controls, one behind Digest with a password full of URL delimiters and UDP only,
// one behind Basic and TCP only, an H.265 camera with a six-second key-frame interval and an
// MJPEG camera without sound; and Debian's Perl RTSP relay fed by ffmpeg, UDP only and answering
// 400 to TCP. The real program on its own X server shows them on the wall (read back from screen
// grabs), records what it receives in each format (Matroska written by the program, MPEG by the
// real ffmpeg fed through a pipe; read back with ffprobe), takes whole snapshots, and never puts
// a password on a recorder's command line or environment, nor in its log; the direct RTSP
// clients probe and receive them.
#include "Processes.h"
#include "WallScreen.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cctype>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace gw::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct ServerKind {
  const char* name;
  std::vector<std::string> args;
  std::string user, password;
  std::string video, audio;  // ffprobe's codec names of what the server sends ("" for none)
  // Served by Debian's Perl RTSP relay (librtsp-server-perl) from a clip that ffmpeg pushes
  // into it (ANNOUNCE and RECORD): RTP over UDP only, and 400 Bad Request to a SETUP for TCP.
  bool relay = false;
  // Whether the wall session records it.
  bool recorded = true;
};

const std::vector<ServerKind>& kinds() {
  static const std::vector<ServerKind> table{
      {"DigestUdpOnly", {"--auth", "digest", "--transport", "udp"}, "viewer", "p@ss:w/rd% x", "h264", "aac"},
      {"BasicTcpOnly", {"--auth", "basic", "--transport", "tcp"}, "admin", "s3cr3t/@Bq7zt", "h264", "aac"},
      {"H265LongGop", {"--video", "h265", "--audio", "pcmu", "--gop", "90"}, "", "", "hevc", "pcm_mulaw"},
      {"MjpegSilent", {"--video", "mjpeg", "--audio", "none"}, "", "", "mjpeg", ""},
      {"FfmpegIntoPerlRelay", {}, "", "", "h264", "aac", true, true},
  };
  return table;
}

const char* kPath = "/cam/1/main";

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  int port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
    port = ntohs(a.sin_port);
  if (fd >= 0) ::close(fd);
  return port;
}

// What a player finds at `url` within a few seconds: ffprobe's codec names.
std::string codecsAt(const std::string& url) {
  return run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_name", "-of", "csv=p=0", url}, Env{}, 10s).out;
}

std::string percentEncoded(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if (std::isalnum(c) || std::strchr("-._~", c)) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

size_t recordedKinds() {
  return size_t(std::count_if(kinds().begin(), kinds().end(), [](const ServerKind& k) { return k.recorded; }));
}

// One foreign server, its port read from its first output line.
class ForeignServer {
 public:
  ForeignServer(const ServerKind& kind, const std::string& dir) {
    if (kind.relay) {
      startRelay(kind, dir);
      return;
    }
    std::vector<std::string> argv{env("GRIDWATCH_SOURCE_DIR") + "/tests/support/foreign-rtsp-server", "--path", kPath};
    argv.insert(argv.end(), kind.args.begin(), kind.args.end());
    if (!kind.user.empty()) argv.insert(argv.end(), {"--user", kind.user, "--password", kind.password});
    out_ = dir + "/" + kind.name + ".out";
    process_ = std::make_unique<ChildProcess>(argv, Env{}, out_, dir + "/" + kind.name + ".err");
    waitFor(
        [&] {
          const std::string text = readFile(out_);
          if (text.rfind("port ", 0) == 0 && text.find('\n') != std::string::npos) port_ = std::atoi(text.c_str() + 5);
          return port_ > 0 || !process_->running();
        },
        20s);
    if (port_ == 0) status_ = process_->waitExit(2s);
  }
  int port() const { return port_; }
  bool missingPackages() const { return status_ && WIFEXITED(*status_) && WEXITSTATUS(*status_) == 77; }
  std::string url() const { return "rtsp://127.0.0.1:" + std::to_string(port_) + kPath; }

 private:
  void startRelay(const ServerKind& kind, const std::string& dir) {
    const std::string name = kind.name;
    if (run({"perl", "-MRTSP::Server", "-e", "1"}, Env{}, 10s).status != 0) {
      std::ofstream(dir + "/" + name + ".err") << "the Perl RTSP relay needs librtsp-server-perl";
      status_ = 77 << 8;
      return;
    }
    const std::string clip = dir + "/relay-clip.mkv";
    run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=15", "-f", "lavfi",
         "-i", "sine=frequency=440:sample_rate=16000", "-t", "4", "-c:v", "libx264", "-g", "15", "-bf", "0", "-pix_fmt",
         "yuv420p", "-c:a", "aac", clip},
        Env{}, 30s);
    const int viewers = freePort(), sources = freePort();
    process_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"perl", "-MAnyEvent", "-MRTSP::Server", "-e",
                                 "RTSP::Server->new(client_listen_address => '127.0.0.1', source_listen_address => "
                                 "'127.0.0.1', client_listen_port => $ARGV[0], source_listen_port => $ARGV[1], "
                                 "rtp_start_port => $ARGV[2], log_level => 1)->listen; AnyEvent->condvar->recv",
                                 std::to_string(viewers), std::to_string(sources), std::to_string(freePort())},
        Env{}, dir + "/" + name + ".out", dir + "/" + name + ".err");
    port_ = viewers;
    const std::string source = "rtsp://127.0.0.1:" + std::to_string(sources) + kPath;
    waitFor(
        [&] {
          if (!pusher_ || !pusher_->running())
            pusher_ = std::make_unique<ChildProcess>(
                std::vector<std::string>{"ffmpeg", "-nostdin", "-v", "error", "-re", "-stream_loop", "-1", "-i", clip, "-c",
                                         "copy", "-f", "rtsp", source},
                Env{}, "", dir + "/" + name + "-push.err");
          return codecsAt(url()).find(kind.video) != std::string::npos;
        },
        20s, 500ms);
  }

  std::unique_ptr<ChildProcess> process_;
  std::unique_ptr<ChildProcess> pusher_;  // ended before the relay
  std::string out_;
  int port_ = 0;
  std::optional<int> status_;
};

std::vector<std::unique_ptr<ForeignServer>>* servers = nullptr;
std::string skipReason;

class Foreign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    servers = new std::vector<std::unique_ptr<ForeignServer>>;
    for (const ServerKind& k : kinds()) {
      servers->push_back(std::make_unique<ForeignServer>(k, env("HOME")));
      if (servers->back()->missingPackages()) skipReason = readFile(env("HOME") + "/" + k.name + ".err");
    }
  }
  static void TearDownTestSuite() {
    delete servers;
    servers = nullptr;
  }
  void SetUp() override {
    if (!skipReason.empty()) GTEST_SKIP() << skipReason;
    for (size_t i = 0; i < kinds().size(); ++i)
      ASSERT_GT((*servers)[i]->port(), 0) << kinds()[i].name << ": " << readFile(env("HOME") + "/" + kinds()[i].name + ".err");
  }
};

// How much the luma of an area varies (standard deviation, 0 … 255): a picture of colour bars
// varies a lot, a black, grey or single-colour tile hardly at all.
double lumaSpread(const QImage& screen, const QRect& area) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) {
      const double l = qGray(screen.pixel(x, y));
      sum += l;
      squares += l * l;
      ++n;
    }
  if (n == 0) return 0;
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// The share of an area that is mid-grey: what a picture decoded from before the first key frame
// mostly is.
double greyShare(const QImage& screen, const QRect& area) {
  int grey = 0, n = 0;
  for (int y = area.top(); y <= area.bottom(); y += 2)
    for (int x = area.left(); x <= area.right(); x += 2) {
      const QRgb c = screen.pixel(x, y);
      const int lo = std::min({qRed(c), qGreen(c), qBlue(c)}), hi = std::max({qRed(c), qGreen(c), qBlue(c)});
      grey += hi - lo < 16 && lo > 96 && hi < 160;
      ++n;
    }
  return n ? double(grey) / n : 0;
}

struct Probed {
  std::string video, audio;
  double seconds = 0;
};

Probed ffprobe(const std::string& path) {
  const RunResult r = run({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type,codec_name:format=duration",
                           "-of", "compact=p=0:nk=0", path},
                          Env{}, 20s);
  Probed p;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    auto field = [&](const std::string& key) {
      const auto at = line.find(key + "=");
      if (at == std::string::npos) return std::string();
      const auto end = line.find('|', at);
      return line.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
    };
    if (field("codec_type") == "video") p.video = field("codec_name");
    if (field("codec_type") == "audio") p.audio = field("codec_name");
    if (!field("duration").empty()) p.seconds = std::atof(field("duration").c_str());
  }
  return p;
}

struct Format {
  int setting;  // RecordFormat in the settings file
  const char* extension;
  int snapshotSlot;  // the camera whose snapshot is taken
};

class ForeignWall : public Foreign, public ::testing::WithParamInterface<Format> {};

TEST_P(ForeignWall, ShowsAndRecordsEveryServerWithoutShowingAPassword) {
  const Format format = GetParam();
  const std::string dir = env("HOME") + "/wall-" + format.extension;
  const std::string config = dir + "/config";
  const std::string recordings = dir + "/recordings";
  fs::create_directories(config + "/gridwatch");
  fs::create_directories(recordings);
  {
    std::ofstream ini(config + "/gridwatch/gridwatch.ini");
    ini << "[General]\nappSetupFlag=SET\nDirectoryPath=" << recordings << "\nRecordFormat=" << format.setting << "\n";
    for (size_t i = 0; i < kinds().size(); ++i) {
      const int n = int(i) + 1;
      // Host and port say where the camera is; the stored stream address, with its path, is
      // what the wall and the recorder must open.
      ini << "NameCam" << n << "=Field " << n << "\nURLCam" << n << "=127.0.0.1\nPortCam" << n << "="
          << (*servers)[i]->port() << "\nStreamURLCam" << n << "=" << (*servers)[i]->url() << "\n";
      if (!kinds()[i].user.empty())  // taken over into the keyring at start
        ini << "UserNameCam" << n << "=" << kinds()[i].user << "\nPasswordCam" << n << "=" << kinds()[i].password << "\n";
    }
  }
  XvfbServer x(dir + "/xvfb.log");
  ASSERT_TRUE(x.ok());
  Env programEnv{{"DISPLAY", x.display()}, {"QT_QPA_PLATFORM", "xcb"}, {"XDG_CONFIG_HOME", config}};
  ChildProcess program({env("GW_PROGRAM")}, programEnv, dir + "/gridwatch.out", dir + "/gridwatch.err");
  auto log = [&] { return tail(readFile(dir + "/gridwatch.err")); };
  auto xdotool = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return run(args, Env{{"DISPLAY", x.display()}}, 30s);
  };
  const RunResult found = xdotool({"search", "--sync", "--limit", "1", "--name", "Kelvo Gridwatch"});
  const std::string window = found.out.substr(0, found.out.find('\n'));
  ASSERT_FALSE(window.empty()) << log();
  xdotool({"windowfocus", "--sync", window});
  xdotool({"key", "ctrl+9"});

  // Every tile shows a picture that moves (the bars scroll); the H.265 camera's first key frame
  // may come six seconds after the connection.
  ScreenGrabber grabber(x.display());
  ASSERT_TRUE(grabber.ok());
  std::vector<bool> shown(kinds().size(), false);
  std::vector<double> spread(kinds().size(), 0);
  QImage before;
  waitFor(
      [&] {
        const QImage screen = grabber.grab();
        const QRect box = locateDisplayBox(screen);
        if (box.isEmpty()) return false;
        const auto tiles = nineTileRects(box);
        bool all = true;
        for (size_t i = 0; i < kinds().size(); ++i) {
          const QRect picture = pictureRectIn(tiles[i].view, QSize(320, 240)).adjusted(4, 4, -4, -4);
          spread[i] = lumaSpread(screen, picture);
          const bool moved = !before.isNull() && before.copy(picture) != screen.copy(picture);
          shown[i] = shown[i] || (spread[i] > 30 && moved);
          all = all && shown[i];
        }
        before = screen;
        return all;
      },
      30s, 500ms);
  for (size_t i = 0; i < kinds().size(); ++i)
    EXPECT_TRUE(shown[i]) << kinds()[i].name << ": no moving picture (luma spread " << spread[i] << ")\n" << log();
  before.save(QString::fromStdString(dir + "/wall.png"));

  // Record All from the keyboard. The program writes what each tile receives: into Matroska
  // itself for the copy format (no process of its own, no connection of its own), into an
  // ffmpeg per camera for MPEG, which runs without the password in sight.
  const bool copy = std::string(format.extension) == ".mkv";
  const auto recordStart = std::chrono::steady_clock::now();
  xdotool({"key", "ctrl+alt+r"});
  auto recordingFile = [&](size_t i) {
    const std::string prefix = "Field " + std::to_string(i + 1) + "-";
    std::string file;
    for (const auto& f : fs::directory_iterator(recordings))
      if (f.path().filename().string().rfind(prefix, 0) == 0 && f.path().extension() == format.extension)
        file = f.path();
    return file;
  };
  // Every recorded camera's file is written (the H.265 camera's from its first key frame).
  std::vector<std::string> unwritten;
  waitFor(
      [&] {
        unwritten.clear();
        for (size_t i = 0; i < kinds().size(); ++i) {
          if (!kinds()[i].recorded) continue;
          const std::string file = recordingFile(i);
          std::error_code ec;
          if (file.empty() || fs::file_size(file, ec) == 0) unwritten.push_back(kinds()[i].name);
        }
        return unwritten.empty();
      },
      20s);
  for (const std::string& name : unwritten) ADD_FAILURE() << name << ": nothing written\n" << log();
  const std::vector<pid_t> recorders = ffmpegChildren(program.pid());
  if (copy) EXPECT_EQ(recorders.size(), 0u) << "the copy format is written by the program itself";
  else EXPECT_EQ(recorders.size(), recordedKinds()) << log();
  for (pid_t pid : recorders) {
    std::string seen = readFile("/proc/" + std::to_string(pid) + "/cmdline") + "\n" +
                       readFile("/proc/" + std::to_string(pid) + "/environ");
    for (const ServerKind& k : kinds())
      if (!k.password.empty()) {
        EXPECT_EQ(seen.find(k.password), std::string::npos) << k.name << " in recorder " << pid;
        EXPECT_EQ(seen.find(percentEncoded(k.password)), std::string::npos) << k.name << " in recorder " << pid;
      }
  }
  std::this_thread::sleep_for(6s);
  xdotool({"key", "ctrl+alt+shift+r"});
  // Stopped once no recording is open any more: the program's own files closed, and the
  // transcoders gone.
  const bool closed = waitFor(
      [&] { return ffmpegChildren(program.pid()).empty() && filesOpenIn(program.pid(), recordings).empty(); }, 20s);
  EXPECT_TRUE(closed) << log();
  const double recordedFor =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - recordStart).count();

  for (size_t i = 0; i < kinds().size(); ++i) {
    const ServerKind& k = kinds()[i];
    if (!k.recorded) continue;
    const std::string file = recordingFile(i);
    if (file.empty()) {
      ADD_FAILURE() << k.name << ": no " << format.extension << " file\n" << log();
      continue;
    }
    const Probed p = ffprobe(file);
    EXPECT_EQ(p.video, copy ? k.video : "mpeg1video") << k.name << " " << file;
    EXPECT_EQ(p.audio, k.audio.empty() ? "" : copy ? k.audio : "mp2") << k.name << " " << file;
    // From the first key frame to the stop: the H.265 camera's first one may come 6 s late.
    EXPECT_GE(p.seconds, k.video == "hevc" ? 0.5 : 3.0) << k.name << " " << file;
    EXPECT_LE(p.seconds, recordedFor + 2.0) << k.name << " " << file;
  }

  // A snapshot of one camera (selected with a click on its tile) is a whole picture.
  {
    const int slot = format.snapshotSlot;
    const ServerKind& k = kinds()[size_t(slot - 1)];
    const QPoint at = nineTileRects(locateDisplayBox(grabber.grab()))[size_t(slot - 1)].view.center();
    xdotool({"mousemove", std::to_string(at.x()), std::to_string(at.y()), "click", "1"});
    xdotool({"key", "ctrl+t"});
    const RunResult snap = xdotool({"search", "--sync", "--limit", "1", "--name", "^Snapshot$"});
    const std::string snapWindow = snap.out.substr(0, snap.out.find('\n'));
    ASSERT_FALSE(snapWindow.empty()) << log();
    std::istringstream geometry(xdotool({"getwindowgeometry", "--shell", snapWindow}).out);
    std::map<std::string, int> g;
    for (std::string line; std::getline(geometry, line);)
      if (line.find('=') != std::string::npos) g[line.substr(0, line.find('='))] = std::atoi(line.c_str() + line.find('=') + 1);
    // The picture fills the window above its buttons.
    const QRect picture(g["X"] + g["WIDTH"] / 10, g["Y"] + g["HEIGHT"] / 10, g["WIDTH"] * 8 / 10, g["HEIGHT"] * 6 / 10);
    double snapSpread = 0, snapGrey = 1;
    const bool whole = waitFor(
        [&] {
          const QImage screen = grabber.grab();
          snapSpread = lumaSpread(screen, picture);
          snapGrey = greyShare(screen, picture);
          if (snapSpread > 30 && snapGrey < 0.3) return true;
          screen.save(QString::fromStdString(dir + "/snapshot.png"));
          return false;
        },
        30s, 500ms);
    EXPECT_TRUE(whole) << k.name << ": snapshot luma spread " << snapSpread << ", grey share " << snapGrey << "\n"
                       << log();
  }
  ::kill(program.pid(), SIGTERM);
  EXPECT_TRUE(program.waitExit(20s));
  // Nor does the diagnostic log hold a password: whole, encoded, or the end of one cut at its
  // "@" by an address that was not encoded.
  const std::string diagnostics = readFile(dir + "/gridwatch.err");
  for (const ServerKind& k : kinds()) {
    if (k.password.empty()) continue;
    for (const std::string& secret : {k.password, percentEncoded(k.password), k.password.substr(k.password.size() - 5)})
      EXPECT_EQ(diagnostics.find(secret), std::string::npos) << k.name << ": \"" << secret << "\" in the log";
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, ForeignWall, ::testing::Values(Format{0, ".mpg", 1}, Format{1, ".mkv", 3}),
                         [](const ::testing::TestParamInfo<Format>& info) {
                           return std::string(info.param.extension + 1);
                         });

// The direct RTSP clients on every server: the probe follows the server's own track controls,
// answers its 401 and takes the transport it offers, up to PLAY; the receiver writes what each
// sends and joins it into a file ffprobe reads with the server's codecs (a TCP-only server that
// shares one media between its viewers once answered the receiver's second connection with 503).
TEST_F(Foreign, DirectClientsProbeAndReceiveEveryServer) {
  std::vector<std::unique_ptr<ChildProcess>> receivers;
  for (size_t i = 0; i < kinds().size(); ++i) {
    const ServerKind& k = kinds()[i];
    Env e;
    std::vector<std::string> login;
    if (!k.user.empty()) {
      login = {"--user", k.user};
      e["GRIDWATCH_RTSP_PASSWORD"] = k.password;
    }
    std::vector<std::string> argv{env("GW_RTSP_CLI"), "probe", (*servers)[i]->url(), "--timeout", "10"};
    argv.insert(argv.end(), login.begin(), login.end());
    const RunResult r = run(argv, e, 30s);
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << k.name << "\n" << tail(r.out);
    EXPECT_NE(r.out.find("== PLAY answered"), std::string::npos) << k.name << "\n" << tail(r.out);
    if (!k.password.empty()) {
      EXPECT_EQ(r.out.find(k.password), std::string::npos) << k.name;
    }

    // The joined file lands in the working directory: one of its own for each receiver.
    const std::string dir = env("HOME") + "/receive-" + k.name;
    fs::create_directories(dir);
    std::vector<std::string> shell{"/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", dir, env("GW_RTSP_CLI"),
                                   "receive", (*servers)[i]->url(), "--prefix", "track-"};
    shell.insert(shell.end(), login.begin(), login.end());
    receivers.push_back(std::make_unique<ChildProcess>(shell, e, dir + "/receive.out", dir + "/receive.err"));
  }
  std::this_thread::sleep_for(5s);
  for (auto& r : receivers) ::kill(r->pid(), SIGINT);
  for (size_t i = 0; i < kinds().size(); ++i) {
    const ServerKind& k = kinds()[i];
    const std::string dir = env("HOME") + "/receive-" + k.name;
    const std::optional<int> status = receivers[i]->waitExit(30s);
    const std::string output = tail(readFile(dir + "/receive.out") + readFile(dir + "/receive.err"));
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << k.name << "\n" << output;
    std::string joined;
    // The joined file, not a track file (those start with the prefix; H.264's is Matroska too).
    for (const auto& f : fs::directory_iterator(dir))
      if (f.path().extension() == ".mkv" && !f.path().filename().string().starts_with("track-")) joined = f.path();
    ASSERT_FALSE(joined.empty()) << k.name << "\n" << output;
    const Probed p = ffprobe(joined);
    EXPECT_EQ(p.video, k.video) << k.name;
    EXPECT_EQ(p.audio, k.audio) << k.name;
    EXPECT_GE(p.seconds, k.video == "hevc" ? 0.5 : 2.0) << k.name;
  }
}

}  // namespace
