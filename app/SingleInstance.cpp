#include "app/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace gw {
namespace {

// One name per settings folder, whichever way its path was written.
QString instanceName(const QString& settingsFolder) {
  const QFileInfo info(settingsFolder);
  const QString canonical = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
  const QByteArray hash = QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
  return QStringLiteral("gridwatch-") + QString::fromLatin1(hash);
}

constexpr char kShowRequest[] = "show\n";
// How long a second start tries to reach the first: the first may hold the lock a moment
// before it listens, while it starts.
constexpr int kAskAttempts = 30;
constexpr int kAskPauseMs = 100;

}  // namespace

SingleInstance::SingleInstance(const QString& settingsFolder, const QString& runtimeFolder)
    : socketPath_(runtimeFolder + QLatin1Char('/') + instanceName(settingsFolder) + QStringLiteral(".socket")),
      lock_(runtimeFolder + QLatin1Char('/') + instanceName(settingsFolder) + QStringLiteral(".lock")) {
  lock_.setStaleLockTime(0);  // only a dead holder's lock is stale, however old a live one's is
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
}

QString SingleInstance::defaultSettingsFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/gridwatch");
}

QString SingleInstance::defaultRuntimeFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstance::Claim SingleInstance::claim() {
  if (lock_.tryLock(0)) return Claim::First;
  if (lock_.error() != QLockFile::LockFailedError) return Claim::Unavailable;
  QString host, application;
  if (!lock_.getLockInfo(&otherProcess_, &host, &application)) otherProcess_ = 0;
  for (int attempt = 0; attempt < kAskAttempts; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (socket.waitForConnected(kAskPauseMs)) {
      socket.write(kShowRequest);
      const bool sent = socket.waitForBytesWritten(1000);
      socket.disconnectFromServer();
      if (sent) return Claim::AskedOther;
    }
    QThread::msleep(kAskPauseMs);
  }
  return Claim::OtherSilent;
}

bool SingleInstance::listen() {
  if (server_) return true;
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // A socket file left by a copy that died is in the way; the lock says none runs.
  QLocalServer::removeServer(socketPath_);
  if (!server_->listen(socketPath_)) return false;
  connect(server_.get(), &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
        // A request is one short line; anything longer is not one of ours.
        if (socket->bytesAvailable() > 64) {
          socket->abort();
          return;
        }
        if (!socket->canReadLine()) return;
        const QByteArray line = socket->readLine();
        socket->disconnectFromServer();
        if (line == kShowRequest) emit showRequested();
      });
    }
  });
  return true;
}

}  // namespace gw
