#pragma once
// Shared pieces of the receiver tests: a working folder of the test's own, the receiver's
// message lines gathered across threads, and the receiver's event loop on a thread that the
// fixture ends by itself.
#include "rtsp/receiver/rtspReceiver.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <string>
#include <thread>

class ReceiverOutput {
 public:
  void add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ += line;
  }
  std::string text() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }
  bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }
  int count(const std::string& part) const {
    const std::string all = text();
    int n = 0;
    for (std::size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size())) ++n;
    return n;
  }
  bool waitFor(const std::string& part, int timeoutMs) {
    return QTest::qWaitFor([&] { return contains(part); }, timeoutMs);
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

// Runs a receiver's event loop on a thread of its own; ends it (quit, join) when destroyed.
class ReceiverRun {
 public:
  ReceiverRun(gw::rtspReceiver& receiver, ReceiverOutput& output) : receiver_(receiver) {
    receiver_.setOutput([&output](const std::string& line) { output.add(line); });
    thread_ = std::thread([this] { receiver_.startPlaying(); });
  }
  ~ReceiverRun() {
    receiver_.quit();
    thread_.join();
  }
  ReceiverRun(const ReceiverRun&) = delete;
  ReceiverRun& operator=(const ReceiverRun&) = delete;

 private:
  gw::rtspReceiver& receiver_;
  std::thread thread_;
};

// Makes a fresh temporary folder the working directory for the life of the object.
class WorkingFolder {
 public:
  WorkingFolder() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
  ~WorkingFolder() { QDir::setCurrent(previous_); }
  QString path(const QString& name) const { return dir_.filePath(name); }

 private:
  QTemporaryDir dir_;
  QString previous_;
};

// What ffprobe lists of a file's streams ("video", or "video,h264" for
// entries "codec_type,codec_name"), one per stream; empty when it cannot read the file.
inline QStringList probedStreams(const QString& file, const QString& entries = QStringLiteral("codec_type")) {
  QProcess probe;
  probe.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                          QStringLiteral("stream=") + entries, QStringLiteral("-of"),
                                          QStringLiteral("csv=p=0"), file});
  if (!probe.waitForFinished(30000) || probe.exitCode() != 0) return {};
  return QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
