// How much of a reply that never ends the ONVIF reader takes before it cuts the connection:
// tests/onvif's endless peer on loopback (no length, endless chunks, a length of 1 GB), RUNS
// readings each (default 10). Per reading the peer answers two calls (the clock's, then the
// device information's, where the reading fails); per connection it counts the bytes it wrote
// before the connection closed (its send buffer is small, so that is what reached the reader's
// side), and the reader's own count of the bytes it took for the last call.
//
//   bench_onvif_endless_reply [--program PATH] [--fast-peer]
//
// With --program, PATH (a gridwatch-onvif of any build) is run as `PATH profiles URL` instead
// of the reader in this process, so that builds can be compared on the same peer. With
// --fast-peer the peer keeps the system's send buffer (it grows to megabytes, so the peer's
// count then holds them too, and the peer rarely waits for the reader). The peer writes at
// most 1 GiB and 20 s per connection.
#include "EndlessPeer.h"
#include "onvif/DeviceReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using gw::test::EndlessPeer;

namespace {

struct Reading {
  double milliseconds = 0;
  qint64 readerBytes = -1;  // -1: not known (another program)
};

Reading readInProcess(const QUrl& url) {
  Reading r;
  gw::onvif::DeviceReader reader(url, {"a", "b"});
  bool done = false;
  QObject::connect(&reader, &gw::onvif::DeviceReader::finished, [&] { done = true; });
  QObject::connect(&reader, &gw::onvif::DeviceReader::failed, [&] { done = true; });
  QElapsedTimer clock;
  clock.start();
  reader.start();
  while (!done && clock.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  r.milliseconds = double(clock.nsecsElapsed()) / 1e6;
  r.readerBytes = reader.lastBytesRead();
  return r;
}

Reading readWithProgram(const QString& program, const QUrl& url) {
  Reading r;
  QProcess p;
  QElapsedTimer clock;
  clock.start();
  p.start(program, {QStringLiteral("profiles"), url.toString()});
  p.waitForFinished(60000);
  r.milliseconds = double(clock.nsecsElapsed()) / 1e6;
  return r;
}

std::string megabytes(long long n) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f MB", double(n) / 1e6);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString program;
  bool fastPeer = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--program" && i + 1 < argc) program = QString::fromLocal8Bit(argv[++i]);
    if (std::string(argv[i]) == "--fast-peer") fastPeer = true;
  }
  const int runs = std::getenv("RUNS") ? std::max(1, std::atoi(std::getenv("RUNS"))) : 10;
  std::printf("reader: %s, %d readings per kind of endless reply (cap 512 KiB), peer send buffer %s\n",
              program.isEmpty() ? "this build's DeviceReader" : qPrintable(program), runs,
              fastPeer ? "the system's" : "32 KiB");
  for (const auto kind : {EndlessPeer::Kind::UntilClose, EndlessPeer::Kind::Chunked, EndlessPeer::Kind::HugeLength}) {
    std::vector<long long> written;
    std::vector<double> times;
    qint64 mostRead = -1;
    for (int run = 0; run < runs; ++run) {
      EndlessPeer peer(kind, 1LL << 30, fastPeer ? 0 : 16 * 1024);
      const QUrl url(QStringLiteral("http://127.0.0.1:%1/onvif/device_service").arg(peer.port()));
      const Reading r = program.isEmpty() ? readInProcess(url) : readWithProgram(program, url);
      QElapsedTimer settle;
      settle.start();
      while (peer.written().size() < 2 && settle.elapsed() < 25000) QThread::msleep(5);
      for (long long n : peer.written()) written.push_back(n);
      times.push_back(r.milliseconds);
      mostRead = std::max(mostRead, r.readerBytes);
    }
    std::sort(written.begin(), written.end());
    std::sort(times.begin(), times.end());
    if (written.empty()) continue;
    std::printf("%-17s peer wrote per connection: min %s, median %s, max %s (%zu connections); reading failed after "
                "median %.0f ms, max %.0f ms%s\n",
                EndlessPeer::name(kind), megabytes(written.front()).c_str(),
                megabytes(written[written.size() / 2]).c_str(), megabytes(written.back()).c_str(), written.size(),
                times[times.size() / 2], times.back(),
                mostRead >= 0 ? (", reader took at most " + megabytes(mostRead)).c_str() : "");
  }
  return 0;
}
