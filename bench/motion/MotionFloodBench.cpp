// A camera whose motion-event stream sends 64 KiB chunks of byte 1 as fast as loopback carries
// them, against one motion client on the main thread: the process's resident memory, second by
// second, the longest gap between ticks of a 10 ms main-thread timer, and what reached the
// motion log. bench/motion/run starts it with a private HOME.
//
//   motion_flood_bench [SECONDS]     (default 20)
//
// The run stops early, with "stopped at the memory cap", once the process holds 2 GiB.
#include "recording/MLogger.h"
#include "recording/MotionDetectionClient.h"
#include "settings/Common.h"
#include "tests/support/LoopbackListener.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

long residentMiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

// One connection: reads the request head, answers 200, then sends byte 1 until told to stop.
class FloodCamera {
 public:
  FloodCamera() {
    const gw::test::LoopbackListener l = gw::test::listenOnLoopback();
    listener_ = l.fd;
    port_ = l.port;
    thread_ = std::thread([this] { serve(); });
  }
  ~FloodCamera() {
    stop_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    if (client_ >= 0) ::shutdown(client_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  int port() const { return port_; }
  long long sentMiB() const { return sent_ / (1024 * 1024); }

 private:
  void serve() {
    client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client_ < 0) return;
    std::string head;
    char c;
    while (!stop_ && head.find("\r\n\r\n") == std::string::npos && ::read(client_, &c, 1) == 1) head += c;
    const char answer[] = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
    if (::send(client_, answer, sizeof answer - 1, MSG_NOSIGNAL) < 0) return;
    const std::vector<char> chunk(64 * 1024, '\x01');
    while (!stop_) {
      const ssize_t n = ::send(client_, chunk.data(), chunk.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      sent_ += n;
    }
    ::close(client_);
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<int> client_{-1};
  std::atomic<bool> stop_{false};
  std::atomic<long long> sent_{0};
  std::thread thread_;
};

int count(const QByteArray& text, const char* what) { return int(text.count(what)); }

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
  QFile::remove(gw::MLogger::getPath(QStringLiteral("MotionDetectionLog.txt")));
  FloodCamera camera;
  QNetworkAccessManager network;
  gw::MotionDetectionClient client(&network);
  client.setIndex(1);
  client.setHostName(QStringLiteral("http://127.0.0.1:%1/stream.arm").arg(camera.port()));
  const long startMiB = residentMiB();
  client.ConnectToServer();

  QElapsedTimer sinceTick;
  sinceTick.start();
  qint64 longestGapMs = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestGapMs = std::max(longestGapMs, sinceTick.elapsed());
    sinceTick.restart();
  });
  tick.start(10);
  long peakMiB = startMiB;
  int elapsed = 0;
  bool capped = false;
  QTimer second;
  QObject::connect(&second, &QTimer::timeout, [&] {
    const long now = residentMiB();
    peakMiB = std::max(peakMiB, now);
    std::printf("t=%ds rss_mib=%ld sent_mib=%lld\n", ++elapsed, now, camera.sentMiB());
    std::fflush(stdout);
    if (now >= 2048) capped = true;
    if (capped || elapsed >= seconds) app.quit();
  });
  second.start(1000);
  app.exec();
  client.close();

  QFile log(gw::MLogger::getPath(QStringLiteral("MotionDetectionLog.txt")));
  const QByteArray text = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
  std::printf("rss_start_mib=%ld rss_peak_mib=%ld rss_end_mib=%ld longest_main_thread_gap_ms=%lld sent_mib=%lld "
              "motion_log_events=%d motion_log_bytes=%lld%s\n",
              startMiB, peakMiB, residentMiB(), (long long)(longestGapMs), camera.sentMiB(),
              count(text, "Motion Detected"), (long long)text.size(), capped ? " (stopped at the memory cap)" : "");
  return 0;
}
