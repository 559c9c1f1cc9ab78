#include "rtsp/client/rtspClient.h"

#include "platform/DiagnosticLog.h"
#include "rtsp/client/RtspAuth.h"
#include "rtsp/common/TerminalText.h"

#include <QTcpSocket>

namespace gw {

// Signals are cut first so that close() cannot call back into handleEvent(). Deletion is deferred
// because this may run inside a signal of the same socket, which has to survive until the handler
// returns.
void rtspClient::LaterDeleter::operator()(QTcpSocket* socket) const {
  socket->disconnect();
  socket->close();
  socket->deleteLater();
}

// The handshake exists from the start because the state getters and setters dereference it without
// a check.
rtspClient::rtspClient(QObject* parent) : QObject(parent) { newHandshake(); }

rtspClient::~rtspClient() {
  // Not inside a socket's own signal here: delete at once, so nothing outlives the client.
  for (Socket* s : {&connection_, &loopback_}) {
    // release() takes the socket away from its deferred deleter. Disconnecting before the delete
    // keeps a closing socket from signalling a client that is being destroyed.
    if (QTcpSocket* raw = s->release()) {
      raw->disconnect();
      delete raw;
    }
  }
}

void rtspClient::setCredentials(const QString& userName, const QString& password) {
  if (userName.isEmpty()) credentials_.reset();
  else credentials_ = std::make_unique<rtsp::RtspCredentials>(userName, password);
}

// The url and port are copied and the log-in is passed as a plain pointer, so credentials_ must
// outlive the handshake, and values set later count from the next connect.
void rtspClient::newHandshake() {
  handshake_ = std::make_unique<rtsp::RtspHandshake>(url_.toStdString(), clientPort_, credentials_.get());
}

rtspClient::Socket rtspClient::openSocket(const QString& host, int port) {
  // The range check also makes the narrowing to quint16 below lossless. A non-null result means
  // that connecting has begun, not that it succeeded.
  if (host.isEmpty() || port <= 0 || port > 65535) return nullptr;
  Socket socket(new QTcpSocket);
  QTcpSocket* s = socket.get();
  // The socket is the context: its signals are handled on the thread that opened it.
  connect(s, &QTcpSocket::connected, s, [this, s] { handleEvent(s, OpenCompleted); });
  // The lambdas pass the socket along so that handleEvent() can tell the RTSP connection from the
  // loopback one.
  connect(s, &QTcpSocket::readyRead, s, [this, s] { handleEvent(s, HasBytesAvailable); });
  connect(s, &QTcpSocket::errorOccurred, s, [this, s] { handleEvent(s, ErrorOccurred); });
  connect(s, &QTcpSocket::disconnected, s, [this, s] { handleEvent(s, EndEncountered); });
  // Writes made while connecting are buffered and go out once the connection stands.
  s->connectToHost(host, quint16(port));
  return socket;
}

void rtspClient::ConnectToRtspServer() {
  newHandshake();
  // A reader that has met an error stays in error, and old bytes would run into the new stream, so
  // it is replaced. The new handshake likewise starts with a full request allowance.
  reader_ = {};
  connection_ = openSocket(hostName_, port_);
  if (!connection_) {
    logLine(QStringLiteral("connectToServer: failed to create streams"));
    return;
  }
  carryOut(handshake_->start());
}

// Without a connection the handshake is not asked, so no request is counted. For PLAY the loopback
// socket is opened before the text is written, as in carryOut().
void rtspClient::sendRtspCommand(int code) {
  if (!connection_) return;
  const auto text = handshake_->request(code);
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

// A default Step has no request and is Waiting, so it does nothing here. Neither Playing nor
// Failed closes the connection.
void rtspClient::carryOut(const rtsp::RtspHandshake::Step& step) {
  if (!step.request.empty()) {
    if (step.openLoopback) recordStreaming();
    writeMessage(QString::fromStdString(step.request));
  }
  if (step.outcome == rtsp::RtspHandshake::Outcome::Playing) emit handshakePlaying();
  if (step.outcome == rtsp::RtspHandshake::Outcome::Failed) {
    // The message can quote the camera's own words, so the log gets an escaped form; the signal
    // carries the text unescaped.
    logLine(QStringLiteral("rtspClient: %1").arg(QString::fromStdString(rtsp::escapedForTerminal(step.message))));
    emit handshakeFailed(QString::fromStdString(step.message));
  }
}

// Resetting runs LaterDeleter, so the stream pointer stays valid for the rest of the caller's
// handler.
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
      if (s != connection_.get()) {
        // Reading and discarding keeps the socket's buffer from growing.
        s->readAll();  // the loopback pair carries nothing the client reads
        break;
      }
      // Each read takes at most 1,024 bytes; every complete answer is walked as it arrives, so
      // that no more than one answer is ever held.
      while (connection_ && s->bytesAvailable() > 0) {
        char buffer[1024];
        const qint64 n = s->read(buffer, sizeof buffer);
        if (n <= 0) break;
        reader_.append(std::string_view(buffer, std::size_t(n)));
        // An unreadable answer makes this call drop connection_; the loop tests that before it
        // touches the socket again.
        parseResponse();
      }
      break;
    }
    default:
      break;
  }
}

void rtspClient::parseResponse() {
  for (;;) {
    rtsp::RtspResponse answer;
    const auto result = reader_.next(answer);
    if (result == rtsp::RtspResponseReader::Result::NeedMore) return;
    if (result == rtsp::RtspResponseReader::Result::Error) {
      if (handshake_->outcome() == rtsp::RtspHandshake::Outcome::Waiting) {
        const std::string why = "the camera's answer cannot be read: " + reader_.error();
        logLine(QStringLiteral("rtspClient: %1").arg(QString::fromStdString(why)));
        emit handshakeFailed(QString::fromStdString(why));
      }
      // Nothing more is read from this connection.
      cleanUpStreams();
      return;
    }
    const QByteArray bytes = QByteArray::fromStdString(answer.text);
    logLine(redactedText(QString::fromStdString(rtsp::escapedLines(answer.text))));
    emit answerReceived(bytes);
    if (const auto* session = answer.header("Session")) logLine(QString::fromStdString(rtsp::escapedForTerminal(*session)));
    carryOut(handshake_->answer(answer));
  }
}

// Replaces a loopback socket still held. If clientPort_ is outside 1 to 65535 none is opened, and
// the PLAY request is written all the same.
void rtspClient::recordStreaming() {
  loopback_ = openSocket(QStringLiteral("127.0.0.1"), clientPort_);
  if (loopback_) logLine(QStringLiteral("Stream created"));
}

// The loopback socket is kept. The deleter cuts the signals, so no EndEncountered follows, and
// with connection_ null later commands and writes do nothing.
void rtspClient::cleanUpStreams() { connection_.reset(); }

}  // namespace gw
