#pragma once
// One camera's SOAP requests over HTTP, as every ONVIF call here makes them: a POST of the
// envelope (with a UsernameToken dated by the camera's clock when asked), HTTP Digest or Basic
// answered once per request where the camera demands it, no proxy, no redirect followed, and
// each on a bounded HTTP exchange (HttpExchange): a reply cut off the moment it passes
// kMaxReplyBytes, on the wire, and a request ended after its time without progress or twice
// that in all. Every step follows a socket signal on the thread that owns the caller, which
// never waits. The password is never logged.
#include "onvif/HttpExchange.h"
#include "onvif/SoapMessages.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace gw {
class HttpLogin;
}

namespace gw::onvif {

class SoapCaller : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kMaxReplyBytes = 512 * 1024;
  static constexpr int kTimeoutMs = 8000;

  struct Answer {
    int status = 0;  // HTTP status; 0 when none came
    HttpExchange::Error error = HttpExchange::Error::None;
    QString errorString;  // the system's words when no answer came
    QByteArray data;      // the whole body; empty when the reply was cut off or broken
    qint64 bytesRead = 0;  // taken from the connection(s), heads included
    // The camera answered with a status (whatever became of the body).
    bool answered() const { return status != 0; }
    // The camera turned the credentials down (HTTP), whatever the body.
    bool refused() const { return status == 401; }
  };
  using Done = std::function<void(const Answer&)>;

  SoapCaller(const Credentials& credentials, QObject* parent = nullptr);
  ~SoapCaller() override;  // ends every request; none of their `done` is called

  // The camera's clock minus ours, for the UsernameToken's time.
  qint64 clockOffsetMs() const { return clockOffsetMs_; }
  void setClockOffsetMs(qint64 v) { clockOffsetMs_ = v; }
  const Credentials& credentials() const { return credentials_; }

  // Posts `body` to `service` as `action`; `done` follows once (never from inside post) unless
  // the request is aborted. `header` is further XML for the envelope's header (WS-Addressing).
  void post(const QUrl& service, const QString& action, const QString& body, bool authenticated, Done done,
            int timeoutMs = kTimeoutMs, const QString& header = {});
  // Ends every request in flight without calling their `done`.
  void abortAll();

 private:
  Credentials credentials_;
  std::unique_ptr<HttpLogin> login_;  // answers a camera's HTTP 401
  qint64 clockOffsetMs_ = 0;
};

}  // namespace gw::onvif
