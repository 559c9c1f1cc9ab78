#pragma once
// A camera's RTSP session driven with the client's own request texts over a TCP connection:
// DESCRIBE, SETUP of track 0, SETUP of track 1, PLAY. Set hostName, port, url and clientPort,
// then call ConnectToRtspServer; from there on the client is driven by its sockets' signals on
// the event loop of the thread that connected it. It receives no media: before PLAY it only
// opens a second connection to 127.0.0.1 at clientPort.
//
// One QTcpSocket stands for both byte streams of a connection (the receiving and the sending
// side): `connection_` is the RTSP connection, `loopback_` the pair opened before PLAY.
//
// Threads: every field belongs to the thread that calls ConnectToRtspServer; the setters are
// called on that thread before connecting.
#include "rtsp/client/RtspHandshake.h"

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
  QString inputString() const { return QString::fromStdString(inputString_); }
  void setInputString(const QString& v) { inputString_ = v.toStdString(); }
  rtspClientDelegate* delegate() const { return delegate_; }
  void setDelegate(rtspClientDelegate* v) { delegate_ = v; }
  bool isConnect() const { return state_.isConnect; }
  void setIsConnect(bool v) { state_.isConnect = v; }
  bool isSetAudioTrack() const { return state_.isSetAudioTrack; }
  void setIsSetAudioTrack(bool v) { state_.isSetAudioTrack = v; }
  bool isSetVideoTrack() const { return state_.isSetVideoTrack; }
  void setIsSetVideoTrack(bool v) { state_.isSetVideoTrack = v; }
  bool isPlay() const { return state_.isPlay; }
  void setIsPlay(bool v) { state_.isPlay = v; }
  QString sessionID() const { return QString::fromStdString(state_.sessionID); }
  void setSessionID(const QString& v) { state_.sessionID = v.toStdString(); }

  // Whether the RTSP connection and the loopback pair are held (for diagnosis and tests).
  bool hasConnection() const { return bool(connection_); }
  bool hasLoopback() const { return bool(loopback_); }

 signals:
  // Observation points for a diagnostic front end: the bytes of every request written, and
  // every received text that was appended to inputString.
  void messageWritten(const QByteArray& bytes);
  void textReceived(const QString& text);

 private:
  // Sockets are released with deleteLater: the end of a connection is handled inside the
  // socket's own signal.
  struct LaterDeleter {
    void operator()(QTcpSocket* socket) const;
  };
  using Socket = std::unique_ptr<QTcpSocket, LaterDeleter>;

  Socket openSocket(const QString& host, int port);
  void forget(QTcpSocket* stream);
  std::string rtspUrl() const { return url_.toStdString(); }

  Socket connection_;  // the RTSP connection (outputStream and inputStream)
  Socket loopback_;    // the loopback pair (audioStreamIn and audioStreamOut)
  QString hostName_;
  QString url_;
  int port_ = 0;
  int clientPort_ = 0;
  int serverPort_ = 0;
  std::string inputString_;  // UTF-8 text received and not yet consumed
  rtspClientDelegate* delegate_ = nullptr;
  rtsp::HandshakeState state_;
};

}  // namespace gw
