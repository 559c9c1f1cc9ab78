#pragma once
// A camera's RTSP session driven with the client's own request texts over a TCP connection:
// DESCRIBE, a SETUP of every track the SDP names (at its own address), PLAY. Set hostName,
// port, url and clientPort (and a log-in, when the camera asks for one), then call
// ConnectToRtspServer; from there on the client is driven by its sockets' signals on the event
// loop of the thread that connected it. It receives no media: before PLAY it only opens a
// second connection to 127.0.0.1 at clientPort.
//
// Whatever the camera answers, the client makes at most RtspHandshake::kMaxRequests requests
// and holds at most one bounded answer (RtspResponseReader) in memory; any answer other than
// 2xx (but a first 401 it can answer) ends the walk with handshakeFailed.
//
// One QTcpSocket stands for both byte streams of a connection (the receiving and the sending
// side): `connection_` is the RTSP connection, `loopback_` the pair opened before PLAY.
//
// Threads: every field belongs to the thread that calls ConnectToRtspServer; the setters are
// called on that thread before connecting.
#include "rtsp/client/RtspHandshake.h"
#include "rtsp/client/RtspResponse.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QTcpSocket;

namespace gw {

// The owner's side of the client; the client stores it and never calls it.
class rtspClientDelegate {
 public:
  virtual ~rtspClientDelegate() = default;
};

class rtspClient : public QObject {
  Q_OBJECT
 public:
  // Event codes handed to handleEvent, as the sockets' signals map onto them.
  enum StreamEvent : int {
    OpenCompleted = 1,
    HasBytesAvailable = 2,
    HasSpaceAvailable = 4,
    ErrorOccurred = 8,
    EndEncountered = 16,
  };

  explicit rtspClient(QObject* parent = nullptr);
  ~rtspClient() override;

  void ConnectToRtspServer();
  void sendRtspCommand(int code);
  void writeMessage(const QString& text);
  void handleEvent(QTcpSocket* stream, int event);
  void parseResponse();
  void recordStreaming();
  void cleanUpStreams();

  // The camera's log-in, answered once when it asks (Basic or Digest). Never shown.
  void setCredentials(const QString& userName, const QString& password);

  const QString& hostName() const { return hostName_; }
  void setHostName(const QString& v) { hostName_ = v; }
  const QString& url() const { return url_; }
  void setUrl(const QString& v) { url_ = v; }
  int port() const { return port_; }
  void setPort(int v) { port_ = v; }
  int clientPort() const { return clientPort_; }
  void setClientPort(int v) { clientPort_ = v; }
  int serverPort() const { return serverPort_; }
  void setServerPort(int v) { serverPort_ = v; }
  // Received bytes not yet consumed (an incomplete answer).
  QByteArray inputString() const { return QByteArray::fromStdString(reader_.pending()); }
  rtspClientDelegate* delegate() const { return delegate_; }
  void setDelegate(rtspClientDelegate* v) { delegate_ = v; }
  bool isConnect() const { return handshake_->state().isConnect; }
  void setIsConnect(bool v) { handshake_->state().isConnect = v; }
  bool isSetAudioTrack() const { return handshake_->state().isSetAudioTrack; }
  void setIsSetAudioTrack(bool v) { handshake_->state().isSetAudioTrack = v; }
  bool isSetVideoTrack() const { return handshake_->state().isSetVideoTrack; }
  void setIsSetVideoTrack(bool v) { handshake_->state().isSetVideoTrack = v; }
  bool isPlay() const { return handshake_->state().isPlay; }
  void setIsPlay(bool v) { handshake_->state().isPlay = v; }
  QString sessionID() const { return QString::fromStdString(handshake_->state().sessionID); }
  void setSessionID(const QString& v) { handshake_->state().sessionID = v.toStdString(); }

  // Whether the RTSP connection and the loopback pair are held (for diagnosis and tests).
  bool hasConnection() const { return bool(connection_); }
  bool hasLoopback() const { return bool(loopback_); }
  const rtsp::RtspHandshake& handshake() const { return *handshake_; }

 signals:
  // Observation points for a diagnostic front end: the bytes of every request written, and
  // every answer read (its bytes as received, head and body).
  void messageWritten(const QByteArray& bytes);
  void answerReceived(const QByteArray& bytes);
  // The walk's end: PLAY answered with 2xx, or the reason it stopped.
  void handshakePlaying();
  void handshakeFailed(const QString& reason);

 private:
  // Sockets are released with deleteLater: the end of a connection is handled inside the
  // socket's own signal.
  struct LaterDeleter {
    void operator()(QTcpSocket* socket) const;
  };
  using Socket = std::unique_ptr<QTcpSocket, LaterDeleter>;

  Socket openSocket(const QString& host, int port);
  void forget(QTcpSocket* stream);
  void carryOut(const rtsp::RtspHandshake::Step& step);
  void newHandshake();

  Socket connection_;  // the RTSP connection (outputStream and inputStream)
  Socket loopback_;    // the loopback pair (audioStreamIn and audioStreamOut)
  QString hostName_;
  QString url_;
  int port_ = 0;
  int clientPort_ = 0;
  int serverPort_ = 0;
  rtsp::RtspResponseReader reader_;
  rtspClientDelegate* delegate_ = nullptr;
  std::unique_ptr<rtsp::RtspAuthorizer> credentials_;
  std::unique_ptr<rtsp::RtspHandshake> handshake_;
};

}  // namespace gw
