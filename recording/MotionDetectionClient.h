#pragma once
// Watches one slot's motion-event stream: an HTTP GET to the camera's "/stream.arm" that stays
// open; a received chunk holding a byte of value 1 is a motion event. A motion event while
// armed is written to the motion log, starts an alarm recording of the slot and disarms the
// client for the alarm time; while disarmed, motion is neither logged nor acted on, so a camera
// that sends motion without pause costs one log entry per alarm time.
//
// Whatever the camera sends, the client holds at most kReadBufferBytes of it: the HTTP layer
// stops reading the socket until the client has taken what it holds.
//
// Main thread only. A connection that fails (no answer at all), and a status-200 stream that ends
// or breaks, are tried again after a pause that doubles from one second to half a minute; the
// pauses start short again once a stream has stayed up for kHealthyStream. A lost stream is
// written to the motion log, and told to the wall, once until a stream stays up again.
#include "platform/Backoff.h"
#include "recording/MotionAlarm.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>

class QNetworkAccessManager;
#include <QNetworkReply>

namespace gw {

class Scheduler;

// The sentences of IMotionAlarmTarget::alarmTroubleChanged.
QString motionTroubleForStatus(int httpStatus);                     // an answer other than 200
QString motionTroubleForFailure(QNetworkReply::NetworkError error);  // no answer at all
QString motionTroubleStreamLost();

class MotionDetectionClient : public QObject {
  Q_OBJECT
 public:
  static constexpr qint64 kReadBufferBytes = 64 * 1024;
  static constexpr std::chrono::seconds kHealthyStream{60};

  explicit MotionDetectionClient(QNetworkAccessManager* network, Scheduler* scheduler = nullptr);
  ~MotionDetectionClient() override;

  const QString& hostName() const { return hostName_; }
  void setHostName(const QString& v) { hostName_ = v; }
  int index() const { return alarm_.index(); }
  void setIndex(int v) { alarm_.setIndex(v); }
  IMotionAlarmTarget* controller() const { return alarm_.controller(); }
  void setController(IMotionAlarmTarget* c) { alarm_.setController(c); }
  QNetworkReply* con() const { return con_; }
  bool isRecord() const { return alarm_.isArmed(); }
  void setIsRecord(bool v) { alarm_.setArmed(v); }

  void ConnectToServer();
  void close();
  void setIsRecordValue();

  // The pause before the next attempt after a failure (for tests and diagnostics).
  std::chrono::milliseconds nextRetryPause() const { return retryPauses_.peek(); }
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
  void readAvailable(QNetworkReply* reply);
  void streamLost();
  void retryAfterPause();
  void tellTrouble(const QString& sentence);

  QString hostName_;
  QPointer<QNetworkReply> con_;
  bool connectionOpen_ = false;   // con_ is live: not finished, not cancelled
  bool responseSeen_ = false;     // the current connection delivered its head
  bool streaming_ = false;        // ... and it was a status-200 answer
  bool lossTold_ = false;         // a lost stream was logged and told; cleared by a healthy one
  std::chrono::steady_clock::time_point streamSince_{};
  QNetworkAccessManager* network_;
  Scheduler* scheduler_;
  MotionAlarm alarm_;  // armed, the log line and the alarm recording
  Backoff retryPauses_;
  bool retryPending_ = false;
  int retryGeneration_ = 0;
};

}  // namespace gw
