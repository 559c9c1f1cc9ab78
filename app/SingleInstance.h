#pragma once
// One Gridwatch per settings folder: two copies on one settings file would both record the same
// cameras and overwrite each other's settings. The first start holds a lock file and listens
// on a local socket, both in the runtime folder ($XDG_RUNTIME_DIR) under a name made from the
// settings folder; a second start finds the lock held, asks the first over the socket to bring
// its window to the front, and ends.
//
// A lock left by a process that has died is taken over; a holder that is alive but does not
// answer on its socket still keeps a second copy from running.
//
// Main thread only. claim() runs before the application object (it needs no display, and waits
// only on the local socket, for a bounded time); listen() once the event loop exists.
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace gw {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // `settingsFolder`: the folder of the settings file; `runtimeFolder`: where the lock and the
  // socket go.
  SingleInstance(const QString& settingsFolder, const QString& runtimeFolder);
  ~SingleInstance() override;

  enum class Claim {
    First,         // this process is the one for the settings folder
    AskedOther,    // another one runs and was asked to come to the front
    OtherSilent,   // another one holds the lock but did not answer
    Unavailable,   // the runtime folder cannot hold the lock
  };
  Claim claim();
  // After a First claim, once the application object exists: a second start's request reaches
  // showRequested.
  bool listen();

  // The process id of the one holding the lock (after a claim that was not First), or 0.
  qint64 otherProcess() const { return otherProcess_; }
  const QString& socketPath() const { return socketPath_; }

  // The settings folder by default: where the settings store keeps its file.
  static QString defaultSettingsFolder();
  // The runtime folder by default ($XDG_RUNTIME_DIR).
  static QString defaultRuntimeFolder();

 signals:
  void showRequested();

 private:
  QString socketPath_;
  QLockFile lock_;
  std::unique_ptr<QLocalServer> server_;
  qint64 otherProcess_ = 0;
};

}  // namespace gw
