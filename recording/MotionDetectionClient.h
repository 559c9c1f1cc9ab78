#pragma once
// Watches one slot's motion-event stream: an HTTP GET to the camera's "/stream.arm" that stays
// open; a received chunk holding a byte of value 1 is a motion event. A motion event while
// armed starts an alarm recording of the slot and disarms the client for the alarm time.
//
// Main thread only. A connection that fails (no answer at all) is tried again after a pause that
// doubles from one second to half a minute and starts short again after a status-200 answer.
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace gw {

class Scheduler;

// What the client asks of the wall.
class IMotionAlarmTarget {
 public:
  virtual ~IMotionAlarmTarget() = default;
  virtual void startAlarmRecording(int slot) = 0;
};

class MotionDetectionClient : public QObject {
  Q_OBJECT
 public:
  explicit MotionDetectionClient(QNetworkAccessManager* network, Scheduler* scheduler = nullptr);
  ~MotionDetectionClient() override;

  const QString& hostName() const { return hostName_; }
  void setHostName(const QString& v) { hostName_ = v; }
  int index() const { return index_; }
  void setIndex(int v) { index_ = v; }
  IMotionAlarmTarget* controller() const { return controller_; }
  void setController(IMotionAlarmTarget* c) { controller_ = c; }
  QNetworkReply* con() const { return con_; }
  bool isRecord() const { return isRecord_; }
  void setIsRecord(bool v) { isRecord_ = v; }

  void ConnectToServer();
  void close();
  void setIsRecordValue();

  // The pause before the next attempt after a failure (for tests and diagnostics).
  std::chrono::milliseconds nextRetryPause() const { return retryPause_; }
  bool retryPending() const { return retryPending_; }

  // The HTTP client's callbacks.
  void didReceiveResponse();
  void didReceiveData(const QByteArray& chunk);
  void didFailWithError(const QString& description);
  void connectionDidFinishLoading();

  // The header fields sent with the request, in order.
  static QList<QPair<QByteArray, QByteArray>> requestHeaders(const QString& hostAndPort);

 private:
  void cancelConnection();
  void onFinished(QNetworkReply* reply);

  QString hostName_;
  int index_ = 0;
  IMotionAlarmTarget* controller_ = nullptr;
  QPointer<QNetworkReply> con_;
  bool connectionOpen_ = false;   // con_ is live: not finished, not cancelled
  bool responseSeen_ = false;     // the current connection delivered its head
  bool isRecord_ = false;
  QNetworkAccessManager* network_;
  Scheduler* scheduler_;
  std::chrono::milliseconds retryPause_;
  bool retryPending_ = false;
  int retryGeneration_ = 0;
};

}  // namespace gw
