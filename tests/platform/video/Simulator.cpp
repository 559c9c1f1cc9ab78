#include "Simulator.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>

namespace gw::test {

Simulator::Simulator(int cameras, const QStringList& extra) {
  // Ports are chosen at random; another test's simulator may hold a range, so try a few.
  for (int attempt = 0; attempt < 5 && !ready(); ++attempt) {
    const int base = 20000 + int(QRandomGenerator::global()->bounded(40000));
    if (!start(cameras, base, extra)) {
      process_.kill();
      process_.waitForFinished(3000);
    }
  }
}

bool Simulator::start(int cameras, int basePort, const QStringList& extra) {
  urls_.clear();
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(QString::fromUtf8(GRIDWATCH_CAMSIM),
                 QStringList{"--cameras", QString::number(cameras), "--base-port",
                             QString::number(basePort), "--control-port", "0"} + extra);
  if (!process_.waitForStarted(5000)) return false;
  static const QRegularExpression rtsp(QStringLiteral("rtsp=(\\S+)"));
  static const QRegularExpression control(QStringLiteral("control ready .*port=(\\d+)"));
  QStringList found;
  const QDeadlineTimer deadline(20000);
  while (!deadline.hasExpired() && process_.state() == QProcess::Running) {
    if (!process_.canReadLine() && !process_.waitForReadyRead(int(deadline.remainingTime())))
      continue;
    while (process_.canReadLine()) {
      const QString line = QString::fromUtf8(process_.readLine()).trimmed();
      if (const auto m = rtsp.match(line); m.hasMatch()) found << m.captured(1);
      if (const auto m = control.match(line); m.hasMatch()) controlPort_ = m.captured(1).toInt();
      if (line.startsWith(QStringLiteral("camsim: ready"))) {
        if (found.size() != cameras || controlPort_ == 0) return false;
        urls_ = found;
        return true;
      }
    }
  }
  return false;
}

Simulator::~Simulator() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();  // SIGTERM to its process id
  if (!process_.waitForFinished(5000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

bool Simulator::post(const QString& path) {
  QTcpSocket socket;
  socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(controlPort_));
  if (!socket.waitForConnected(3000)) return false;
  socket.write(QStringLiteral("POST %1 HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n")
                   .arg(path).toUtf8());
  QByteArray answer;
  const QDeadlineTimer deadline(5000);
  while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
    if (socket.waitForReadyRead(int(deadline.remainingTime()))) answer += socket.readAll();
  }
  answer += socket.readAll();
  return answer.startsWith("HTTP/1.") && answer.mid(9, 3) == "200";
}

bool Simulator::stopCamera(int k) { return post(QStringLiteral("/cam/%1/stop").arg(k)); }
bool Simulator::startCamera(int k) { return post(QStringLiteral("/cam/%1/start").arg(k)); }

}  // namespace gw::test
