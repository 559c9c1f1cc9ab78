#pragma once
// A small scripted RTSP peer on 127.0.0.1 for the faults a real camera cannot be made to show
// (an answer split over reads, a refusal): it takes one connection, keeps every byte received
// and sends what the test tells it to.
#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

class ScriptedRtspServer {
 public:
  ScriptedRtspServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      peer_ = server_.nextPendingConnection();
      QObject::connect(peer_, &QTcpSocket::readyRead, peer_, [this] { received_ += peer_->readAll(); });
      QObject::connect(peer_, &QTcpSocket::disconnected, peer_, [this] { closedByClient_ = true; });
    });
  }
  quint16 port() const { return server_.serverPort(); }
  const QByteArray& received() const { return received_; }
  bool closedByClient() const { return closedByClient_; }

  // Waits (at most 5 s) until the received bytes hold `text` `times` times.
  bool waitForReceived(const QByteArray& text, int times = 1) {
    return QTest::qWaitFor([&] { return received_.count(text) >= times; }, 5000);
  }
  void send(const QByteArray& bytes) {
    peer_->write(bytes);
    peer_->flush();
  }
  void closeConnection() { peer_->disconnectFromHost(); }

 private:
  QTcpServer server_;
  QPointer<QTcpSocket> peer_;
  QByteArray received_;
  bool closedByClient_ = false;
};

// A scripted RTSP camera on 127.0.0.1 that answers every request it reads through a handler,
// on any number of connections (a client that starts over opens a new one). Requests are read
// whole (head and Content-Length body); the handler's answer is sent as it is. `push` sends
// raw bytes (interleaved RTP, say) on the newest connection.
#include <QList>

#include <functional>

struct ScriptedRequest {
  QByteArray method;
  QByteArray uri;
  QByteArray head;  // request line and headers
  int cseq = 0;
  int connection = 0;  // 1 for the first connection, 2 for the next, …
  QByteArray header(const QByteArray& name) const {
    for (const QByteArray& line : head.split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
        return line.mid(colon + 1).trimmed();
    }
    return {};
  }
};

class ScriptedRtspResponder {
 public:
  using Handler = std::function<QByteArray(const ScriptedRequest&)>;

  explicit ScriptedRtspResponder(Handler handler) : handler_(std::move(handler)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* peer = server_.nextPendingConnection()) {
        const int number = int(peers_.size()) + 1;
        peers_.append(peer);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(peer, &QTcpSocket::readyRead, peer, [this, peer, number, buffer] {
          *buffer += peer->readAll();
          for (;;) {
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            ScriptedRequest r;
            r.head = buffer->left(end);
            r.connection = number;
            const QList<QByteArray> words = r.head.left(r.head.indexOf('\r')).split(' ');
            r.method = words.value(0);
            r.uri = words.value(1);
            r.cseq = r.header("CSeq").toInt();
            const qsizetype length = r.header("Content-Length").toInt();
            if (buffer->size() < end + 4 + length) return;
            buffer->remove(0, end + 4 + length);
            requests_.append(r);
            const QByteArray reply = handler_(r);
            if (!reply.isEmpty() && peer->state() == QAbstractSocket::ConnectedState) peer->write(reply);
          }
        });
      }
    });
  }
  quint16 port() const { return server_.serverPort(); }
  QString url(const QString& path = QStringLiteral("/live.sdp")) const {
    return QStringLiteral("rtsp://127.0.0.1:%1%2").arg(port()).arg(path);
  }
  const QList<ScriptedRequest>& requests() const { return requests_; }
  int count(const QByteArray& method) const {
    int n = 0;
    for (const auto& r : requests_) n += r.method == method;
    return n;
  }
  bool waitFor(const QByteArray& method, int times = 1, int timeoutMs = 10000) {
    return QTest::qWaitFor([&] { return count(method) >= times; }, timeoutMs);
  }
  void push(const QByteArray& bytes) {
    if (!peers_.isEmpty() && peers_.last()) peers_.last()->write(bytes);
  }
  int connections() const { return int(peers_.size()); }

  // "RTSP/1.0 <status>\r\nCSeq: <cseq>\r\n<headers>[Content-Length]\r\n<body>"
  static QByteArray reply(const ScriptedRequest& r, const QByteArray& status, const QByteArray& headers = {},
                          const QByteArray& body = {}) {
    QByteArray out = "RTSP/1.0 " + status + "\r\nCSeq: " + QByteArray::number(r.cseq) + "\r\n" + headers;
    if (!body.isEmpty()) out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return out + "\r\n" + body;
  }

 private:
  Handler handler_;
  QTcpServer server_;
  QList<QPointer<QTcpSocket>> peers_;
  QList<ScriptedRequest> requests_;
};
