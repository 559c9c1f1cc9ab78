/*
 * Runs the simulator program as a child process and collects the stream addresses it prints. The
 * constructor tries random base ports until start() fills urls_, and the destructor ends a child
 * that still runs. urls_ is filled only when the ready line has come and there is one address per
 * camera, so an empty list means failure.
 */
#include "CameraSimulator.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cstdio>

namespace gw::bench {

CameraSimulator::CameraSimulator(const QString& program, int cameras) {
  // Another simulator may hold a port range: try a few random ones.
  for (int attempt = 0; attempt < 5 && urls_.isEmpty(); ++attempt) {
    const int base = 20000 + int(QRandomGenerator::global()->bounded(40000));
    if (!start(program, cameras, base)) {
      // The same QProcess serves every attempt and cannot start again while its child runs.
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
}

bool CameraSimulator::start(const QString& program, int cameras, int basePort) {
  urls_.clear();
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(program, {"--cameras", QString::number(cameras), "--base-port",
                           QString::number(basePort), "--width", "640", "--height", "480",
                           "--fps", "25"});
  if (!process_.waitForStarted(5000)) return false;
  static const QRegularExpression rtsp(QStringLiteral("rtsp=(\\S+)"));
  QStringList found;
  const QDeadlineTimer deadline(20000);
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    // Waits only when no whole line is buffered, since waitForReadyRead reports new data, not
    // lines already there.
    if (!process_.canReadLine() && !process_.waitForReadyRead(int(deadline.remainingTime())))
      continue;
    while (process_.canReadLine()) {
      const QString line = QString::fromUtf8(process_.readLine()).trimmed();
      const auto match = rtsp.match(line);
      if (match.hasMatch()) found << match.captured(1);
      if (line.startsWith(QStringLiteral("camsim: ready"))) {
        if (found.size() != cameras) return false;
        urls_ = found;
        return true;
      }
    }
  }
  return false;
}

CameraSimulator::~CameraSimulator() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();  // SIGTERM to its own process id
  // Gives the child 5 seconds to end by itself before it is killed.
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

}  // namespace gw::bench
