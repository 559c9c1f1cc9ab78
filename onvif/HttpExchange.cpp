#include "onvif/HttpExchange.h"

#include "platform/HttpLogin.h"

#include <QNetworkProxy>
#include <QTcpSocket>
#if QT_CONFIG(ssl)
#include <QSslSocket>
#endif

namespace gw::onvif {

namespace {

// What Qt's socket may hold before it is read, and what the system may hold for it: together
// the most of a reply that can arrive beyond the point where it is cut off.
constexpr qint64 kSocketBuffer = 64 * 1024;

}  // namespace

HttpExchange::HttpExchange(const QUrl& url, const QByteArray& contentType, const QByteArray& body, HttpLogin* login,
                           Limits limits, QObject* parent)
    : QObject(parent), url_(url), contentType_(contentType), body_(body), login_(login), limits_(limits) {
  idle_.setSingleShot(true);
  idle_.setInterval(limits_.idleMs);
  total_.setSingleShot(true);
  total_.setInterval(limits_.totalMs);
  auto timedOut = [this] {
    const bool answering = reader_ && reader_->reply().status != 0;
    finish(answering ? Error::TimedOut : Error::NoAnswer,
           answering ? QString() : tr("no answer within %1 seconds").arg(limits_.idleMs / 1000));
  };
  connect(&idle_, &QTimer::timeout, this, timedOut);
  connect(&total_, &QTimer::timeout, this, timedOut);
}

HttpExchange::~HttpExchange() {
  done_ = true;
  dropSocket();
}

void HttpExchange::start() {
  total_.start();
  // Queued: a socket may report a failure from inside connectToHost already.
  QMetaObject::invokeMethod(this, &HttpExchange::connectOnce, Qt::QueuedConnection);
}

QByteArray HttpExchange::target() const {
  QByteArray t = url_.path(QUrl::FullyEncoded).toLatin1();
  if (t.isEmpty()) t = "/";
  if (url_.hasQuery()) t += '?' + url_.query(QUrl::FullyEncoded).toLatin1();
  return t;
}

void HttpExchange::connectOnce() {
  if (done_) return;
  dropSocket();
  reader_ = std::make_unique<HttpReplyReader>(limits_.maxBody);
  const bool https = url_.scheme() == QLatin1String("https");
  QTcpSocket* s = nullptr;
#if QT_CONFIG(ssl)
  if (https) {
    auto* ssl = new QSslSocket(this);
    connect(ssl, &QSslSocket::encrypted, this, &HttpExchange::sendRequest);
    s = ssl;
  }
#endif
  if (!s) {
    if (https) {
      finish(Error::NoAnswer, tr("this build cannot make encrypted connections"));
      return;
    }
    s = new QTcpSocket(this);
    connect(s, &QAbstractSocket::connected, this, &HttpExchange::sendRequest);
  }
  s->setProxy(QNetworkProxy::NoProxy);
  // Qt takes no more from the system than this before readSome has taken it.
  s->setReadBufferSize(kSocketBuffer);
  connect(s, &QIODevice::readyRead, this, &HttpExchange::readSome);
  connect(s, &QAbstractSocket::disconnected, this, [this] { ended({}); });
  connect(s, &QAbstractSocket::errorOccurred, this, [this, s] { ended(s->errorString()); });
  socket_ = s;
  idle_.start();
  const quint16 port = quint16(url_.port(https ? 443 : 80));
#if QT_CONFIG(ssl)
  if (auto* ssl = qobject_cast<QSslSocket*>(s)) {
    ssl->connectToHostEncrypted(url_.host(), port);
    return;
  }
#endif
  s->connectToHost(url_.host(), port);
}

void HttpExchange::sendRequest() {
  if (!socket_) return;
  // The system's buffer stays small too, so that a peer cannot park megabytes in it.
  socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(kSocketBuffer));
  const QString host = url_.host(QUrl::FullyEncoded);
  QByteArray hostHeader = host.contains(QLatin1Char(':')) ? '[' + host.toLatin1() + ']' : host.toLatin1();
  if (url_.port() != -1) hostHeader += ':' + QByteArray::number(url_.port());
  QByteArray request = "POST " + target() + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nContent-Type: " + contentType_ +
                       "\r\nContent-Length: " + QByteArray::number(body_.size()) + "\r\nConnection: close\r\n";
  if (!authorization_.isEmpty()) request += "Authorization: " + authorization_ + "\r\n";
  request += "\r\n" + body_;
  socket_->write(request);
  idle_.start();
}

void HttpExchange::readSome() {
  char chunk[16384];
  while (!done_ && socket_ && socket_->bytesAvailable() > 0) {
    const qint64 got = socket_->read(chunk, sizeof chunk);
    if (got <= 0) break;
    bytesRead_ += got;
    idle_.start();
    switch (reader_->append(std::string_view(chunk, std::size_t(got)))) {
      case HttpReplyReader::Result::NeedMore:
        break;
      case HttpReplyReader::Result::Done:
        replyDone();
        return;
      case HttpReplyReader::Result::TooLarge:
        finish(Error::TooLarge);  // aborts the connection here and now
        return;
      case HttpReplyReader::Result::Malformed:
        finish(Error::Malformed);
        return;
    }
  }
}

void HttpExchange::ended(const QString& why) {
  if (done_ || !socket_) return;
  readSome();  // what arrived before the close
  if (done_ || !socket_) return;
  if (reader_->reply().status == 0) {
    finish(Error::NoAnswer, why.isEmpty() ? tr("the connection was closed") : why);
    return;
  }
  if (reader_->closed() == HttpReplyReader::Result::Done) replyDone();
  else finish(Error::Malformed);
}

void HttpExchange::replyDone() {
  const HttpReply& reply = reader_->reply();
  if (reply.status == 401 && login_ && !loginSent_ && login_->accept(reply.headersNamed("WWW-Authenticate"))) {
    // Once, on a connection of its own: a second 401 means the log-in was refused.
    loginSent_ = true;
    authorization_ = QByteArray::fromStdString(login_->authorization("POST", target().toStdString()));
    connectOnce();
    return;
  }
  finish(Error::None);
}

void HttpExchange::finish(Error error, const QString& errorText) {
  if (done_) return;
  done_ = true;
  idle_.stop();
  total_.stop();
  Outcome o;
  o.status = reader_ ? reader_->reply().status : 0;
  if (error == Error::None) o.body = QByteArray::fromStdString(reader_->reply().body);
  o.error = error;
  o.errorText = errorText;
  o.bytesRead = bytesRead_;
  dropSocket();
  emit finished(o);
}

void HttpExchange::dropSocket() {
  if (!socket_) return;
  QTcpSocket* s = socket_;
  socket_ = nullptr;
  s->disconnect(this);
  s->abort();  // closed at once; what the system still holds is thrown away
  s->deleteLater();
}

}  // namespace gw::onvif
