#pragma once
// One HTTP POST and its reply, on a connection of its own (no proxy, "Connection: close"), on
// the thread that owns the object, which never waits for it: every step follows a socket
// signal. A 401 is answered once with the log-in (HttpLogin: Basic or Digest), on a new
// connection.
//
// The reply is bounded in size and time, and the bound holds on the wire: Qt's socket is told
// to take at most 64 KiB from the system before this object has read it, the system's receive
// buffer is kept at 64 KiB, and the moment the reply passes its cap the connection is aborted
// (closed at once, unread data thrown away). Qt's HTTP stack (QNetworkAccessManager) could not
// promise that: its network thread goes on reading a reply without a length for as long as the
// peer keeps the socket readable, whatever the reply's read buffer and however early it is
// aborted, and read 6 MB to 5.6 GB of an endless reply against a 512 KiB cap.
#include "onvif/HttpReply.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>

class QTcpSocket;

namespace gw {
class HttpLogin;
}

namespace gw::onvif {

class HttpExchange : public QObject {
  Q_OBJECT
 public:
  struct Limits {
    std::size_t maxBody = 512 * 1024;
    int idleMs = 8000;    // without a byte of progress
    int totalMs = 16000;  // in all, a 401's second round included
  };
  enum class Error {
    None,
    NoAnswer,   // no reply head: refused, unreachable, closed or timed out before answering
    TooLarge,   // the reply passed a bound (body, head, framing) and was cut off
    Malformed,  // not an HTTP reply, or cut short
    TimedOut,   // the reply began but did not end in time
  };
  struct Outcome {
    int status = 0;      // 0 when no reply head was read
    QByteArray body;     // the whole body; empty unless error is None
    Error error = Error::None;
    QString errorText;   // the system's words, for NoAnswer
    qint64 bytesRead = 0;  // taken from the connection(s), heads included
  };

  // `login` (may be null) answers a 401; it must outlive the exchange.
  HttpExchange(const QUrl& url, const QByteArray& contentType, const QByteArray& body, HttpLogin* login,
               Limits limits, QObject* parent = nullptr);
  ~HttpExchange() override;

  // Connects and sends; finished follows once (not from inside start()).
  void start();

 signals:
  void finished(const gw::onvif::HttpExchange::Outcome& outcome);

 private:
  void connectOnce();
  void sendRequest();
  void readSome();
  void ended(const QString& why);  // the connection closed or failed
  void replyDone();
  void finish(Error error, const QString& errorText = {});
  void dropSocket();
  QByteArray target() const;  // path and query, as the request line names them

  QUrl url_;
  QByteArray contentType_;
  QByteArray body_;
  HttpLogin* login_;
  Limits limits_;
  QPointer<QTcpSocket> socket_;
  std::unique_ptr<HttpReplyReader> reader_;
  QByteArray authorization_;  // sent from the second round on
  bool loginSent_ = false;
  bool done_ = false;
  qint64 bytesRead_ = 0;
  QTimer idle_;
  QTimer total_;
};

}  // namespace gw::onvif
