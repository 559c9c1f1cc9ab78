#pragma once
// One camera's SOAP requests over HTTP, as every ONVIF call here makes them: a POST of the
// envelope (with a UsernameToken dated by the camera's clock when asked), HTTP Digest or Basic
// answered once per request where the camera demands it, no proxy, no redirect followed, a
// reply cut off past kMaxReplyBytes, and a request ended after its time without progress or
// twice that in all. Qt's network thread does the network work; the answer comes on the thread
// that owns the caller. The password is never logged.
#include "onvif/SoapMessages.h"

#include <QNetworkReply>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace gw::onvif {

class SoapCaller : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxReplyBytes = 512 * 1024;
  static constexpr int kTimeoutMs = 8000;

  struct Answer {
    int status = 0;  // HTTP status; 0 when none came
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    QByteArray data;  // empty when the reply was cut off
    // Something came back from the camera (a status or a body).
    bool answered() const { return status != 0 || !data.isEmpty(); }
    // The camera turned the credentials down (HTTP), whatever the body.
    bool refused() const { return error == QNetworkReply::AuthenticationRequiredError || status == 401; }
  };
  using Done = std::function<void(const Answer&)>;

  SoapCaller(const Credentials& credentials, QObject* parent = nullptr);
  ~SoapCaller() override;  // ends every request; none of their `done` is called

  // The camera's clock minus ours, for the UsernameToken's time.
  qint64 clockOffsetMs() const { return clockOffsetMs_; }
  void setClockOffsetMs(qint64 v) { clockOffsetMs_ = v; }
  const Credentials& credentials() const { return credentials_; }

  // Posts `body` to `service` as `action`; `done` follows once unless the request is aborted.
  // `header` is further XML for the envelope's header (WS-Addressing). The request may be
  // aborted through the returned reply (then `done` is not called).
  QNetworkReply* post(const QUrl& service, const QString& action, const QString& body, bool authenticated, Done done,
                      int timeoutMs = kTimeoutMs, const QString& header = {});
  // Ends every request in flight without calling their `done`.
  void abortAll();

 private:
  QNetworkAccessManager* manager_;
  Credentials credentials_;
  qint64 clockOffsetMs_ = 0;
};

}  // namespace gw::onvif
