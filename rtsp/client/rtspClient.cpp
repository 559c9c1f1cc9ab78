#include "rtsp/client/rtspClient.h"

#include "platform/DiagnosticLog.h"
#include "rtsp/common/RedactedText.h"

#include <QStringDecoder>
#include <QTcpSocket>

namespace gw {

void rtspClient::LaterDeleter::operator()(QTcpSocket* socket) const {
  socket->disconnect();
  socket->close();
  socket->deleteLater();
}

rtspClient::rtspClient(QObject* parent) : QObject(parent) {}

rtspClient::~rtspClient() {
  // Not inside a socket's own signal here: delete at once, so nothing outlives the client.
  for (Socket* s : {&connection_, &loopback_}) {
    if (QTcpSocket* raw = s->release()) {
      raw->disconnect();
      delete raw;
    }
  }
}

rtspClient::Socket rtspClient::openSocket(const QString& host, int port) {
  if (host.isEmpty() || port <= 0 || port > 65535) return nullptr;
  Socket socket(new QTcpSocket);
  QTcpSocket* s = socket.get();
  // The socket is the context: its signals are handled on the thread that opened it.
  connect(s, &QTcpSocket::connected, s, [this, s] { handleEvent(s, OpenCompleted); });
  connect(s, &QTcpSocket::readyRead, s, [this, s] { handleEvent(s, HasBytesAvailable); });
  connect(s, &QTcpSocket::errorOccurred, s, [this, s] { handleEvent(s, ErrorOccurred); });
  connect(s, &QTcpSocket::disconnected, s, [this, s] { handleEvent(s, EndEncountered); });
  // Writes made while connecting are buffered and go out once the connection stands.
  s->connectToHost(host, quint16(port));
  return socket;
}

void rtspClient::ConnectToRtspServer() {
  state_.isConnect = false;
  state_.isSetAudioTrack = false;
  state_.isSetVideoTrack = false;
  state_.isPlay = false;
  connection_ = openSocket(hostName_, port_);
  if (!connection_) {
    logLine(QStringLiteral("connectToServer: failed to create streams"));
    return;
  }
  inputString_.clear();
  sendRtspCommand(rtsp::kDescribe);
}

void rtspClient::sendRtspCommand(int code) {
  const auto text = rtsp::requestText(code, {rtspUrl(), state_.sessionID, clientPort_});
  if (!text) return;
  if (code == rtsp::kPlay) recordStreaming();
  writeMessage(QString::fromStdString(*text));
}

void rtspClient::writeMessage(const QString& text) {
  if (!connection_) return;
  const QByteArray bytes = text.toUtf8();
  connection_->write(bytes);  // buffered by the socket; a short write is not noticed
  emit messageWritten(bytes);
}

void rtspClient::forget(QTcpSocket* stream) {
  if (connection_.get() == stream) connection_.reset();
  else if (loopback_.get() == stream) loopback_.reset();
}

void rtspClient::handleEvent(QTcpSocket* s, int event) {
  switch (event) {
    case ErrorOccurred:
      logLine(QStringLiteral("Error occurred"));
      logLine(s->errorString());
      break;
    case EndEncountered:
      forget(s);
      break;
    case HasBytesAvailable: {
      // Bounded by the bytes the socket holds; each read takes at most 1,024 of them.
      for (int guard = 0; s->bytesAvailable() > 0 && guard < 1 << 20; ++guard) {
        char buffer[1024];
        const qint64 n = s->read(buffer, sizeof buffer);
        if (n < 0) break;
        if (n == 0) continue;
        // A read that is not valid UTF-8 on its own is dropped.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(QByteArrayView(buffer, n));
        if (utf8.hasError()) continue;
        inputString_ += text.toStdString();
        logLine(rtsp::redactedText(text));
        emit textReceived(text);
      }
      parseResponse();
      break;
    }
    default:
      break;
  }
}

void rtspClient::parseResponse() {
  const rtsp::WalkResult walk = rtsp::parseResponse(inputString_, state_);
  if (walk.sessionTaken) logLine(QString::fromStdString(state_.sessionID));
  if (walk.nextCommand != rtsp::kNone) sendRtspCommand(walk.nextCommand);
}

void rtspClient::recordStreaming() {
  loopback_ = openSocket(QStringLiteral("127.0.0.1"), clientPort_);
  if (loopback_) logLine(QStringLiteral("Stream created"));
}

void rtspClient::cleanUpStreams() { connection_.reset(); }

}  // namespace gw
