#pragma once
// A small scripted RTSP peer on 127.0.0.1 for the faults a real camera cannot be made to show
// (an answer split over reads, a refusal): it takes one connection, keeps every byte received
// and sends what the test tells it to.
#include <QByteArray>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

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
