#include "recording/MotionDetectionClient.h"

#include "platform/DiagnosticLog.h"
#include "platform/Scheduler.h"
#include "recording/MLogger.h"
#include "recording/MotionChunk.h"
#include "settings/Common.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>


namespace gw {

namespace {
using namespace std::chrono_literals;
constexpr auto kFirstRetryPause = 1000ms;
constexpr auto kLongestRetryPause = 30000ms;

QString headerText(const QNetworkReply* reply) {
  QStringList pairs;
  for (const auto& [name, value] : reply->rawHeaderPairs())
    pairs << QStringLiteral("%1 = %2").arg(QString::fromLatin1(name), QString::fromLatin1(value));
  return QStringLiteral("{ %1 }").arg(pairs.join(QStringLiteral("; ")));
}
}  // namespace

QString motionTroubleForStatus(int httpStatus) {
  if (httpStatus == 401 || httpStatus == 403)
    return MotionDetectionClient::tr("The camera refuses the user name or password for its motion events.");
  return MotionDetectionClient::tr("The camera has no motion event stream on its HTTP port.");
}

QString motionTroubleForFailure(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
      return MotionDetectionClient::tr("The camera does not answer on its HTTP port, so no motion events come.");
    default:
      // It answered, but not as a camera's event stream does (an RTSP server, a web server).
      return motionTroubleForStatus(0);
  }
}

QString motionTroubleStreamLost() {
  return MotionDetectionClient::tr("The camera stopped sending motion events; %1 is reconnecting.")
      .arg(Common::getProductName().value_or(QString()));
}

MotionDetectionClient::MotionDetectionClient(QNetworkAccessManager* network, Scheduler* scheduler)
    : network_(network), scheduler_(scheduler ? scheduler : &Scheduler::mainLoop()),
      alarm_(MotionSource::Stream, scheduler_), retryPauses_(kFirstRetryPause, kLongestRetryPause) {}

MotionDetectionClient::~MotionDetectionClient() { cancelConnection(); }

QList<QPair<QByteArray, QByteArray>> MotionDetectionClient::requestHeaders(const QString& hostAndPort) {
  return {
      {"Accept",
       "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
       "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, *//*"},
      {"Accept-Language", "zh-cn"},
      {"Accept-Encoding", "gzip, deflate"},
      {"User-Agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; .NET CLR 1.1.4322; .NET CLR 2.0.50727)"},
      {"Host", hostAndPort.toLatin1()},
      {"Connection", "Keep-Alive"},
  };
}

void MotionDetectionClient::cancelConnection() {
  retryPending_ = false;
  ++retryGeneration_;
  if (con_ && connectionOpen_) {
    connectionOpen_ = false;
    QNetworkReply* reply = con_;
    reply->disconnect(this);
    reply->abort();
  }
  connectionOpen_ = false;
}

void MotionDetectionClient::ConnectToServer() {
  logLine(redactUrl(hostName_));
  // A client holds one connection: a new one replaces (and ends) the previous.
  cancelConnection();
  const QUrl url(hostName_);
  QNetworkRequest request(url);
  // Credentials in the address answer this camera's challenge only; a redirect elsewhere is
  // not followed.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  const QString hostAndPort = url.host() + (url.port() >= 0 ? QStringLiteral(":%1").arg(url.port()) : QString());
  for (const auto& [name, value] : requestHeaders(hostAndPort)) request.setRawHeader(name, value);
  QNetworkReply* reply = network_->get(request);
  // A camera that sends faster than the main thread reads waits in the socket, not in memory.
  reply->setReadBufferSize(kReadBufferBytes);
  con_ = reply;
  connectionOpen_ = true;
  responseSeen_ = false;
  streaming_ = false;
  auto head = [this, reply] {
    if (reply != con_ || responseSeen_ || !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return;
    responseSeen_ = true;
    didReceiveResponse();
  };
  connect(reply, &QNetworkReply::metaDataChanged, this, head);
  connect(reply, &QNetworkReply::readyRead, this, [this, reply, head] {
    head();
    readAvailable(reply);
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, head] {
    head();
    onFinished(reply);
  });
}

// In pieces of at most the read buffer's size: what is read is scanned and let go.
void MotionDetectionClient::readAvailable(QNetworkReply* reply) {
  static char buffer[kReadBufferBytes];
  while (reply == con_ && connectionOpen_ && reply->bytesAvailable() > 0) {
    const qint64 n = reply->read(buffer, kReadBufferBytes);
    if (n <= 0) break;
    didReceiveData(QByteArray::fromRawData(buffer, qsizetype(n)));
  }
}

void MotionDetectionClient::onFinished(QNetworkReply* reply) {
  reply->deleteLater();
  if (reply != con_ || !connectionOpen_) return;
  readAvailable(reply);
  if (reply != con_ || !connectionOpen_) return;  // closed while the rest was read
  connectionOpen_ = false;
  if (!responseSeen_) {
    tellTrouble(motionTroubleForFailure(reply->error()));
    didFailWithError(reply->errorString());
  } else if (streaming_) {
    streamLost();
  } else {
    connectionDidFinishLoading();
  }
}

// A camera that reboots, or a network that drops, ends a stream that was answered with 200: the
// alarm would be off without a word. It is asked again, with the pauses of a failed connection.
void MotionDetectionClient::streamLost() {
  connectionDidFinishLoading();
  alarm_.setArmed(false);
  tellTrouble(motionTroubleStreamLost());
  if (scheduler_->now() - streamSince_ >= kHealthyStream) {
    retryPauses_.reset();
    lossTold_ = false;
  }
  if (!lossTold_) {
    lossTold_ = true;
    logf("Motion stream of camera position:%d ended; reconnecting.", index());
    MLogger::writeLogFile(QStringLiteral("Motion detection stream lost for camera position:%1; reconnecting").arg(index()));
    if (controller()) controller()->alarmStreamLost(index());
  }
  retryAfterPause();
}

void MotionDetectionClient::close() {
  const bool hadConnection = con_ && connectionOpen_;
  cancelConnection();
  lossTold_ = false;  // switched off: the next switch-on starts afresh
  if (hadConnection) MLogger::writeLogFile(QStringLiteral("Motion Detection has stopped for camera position:%1").arg(index()));
}

void MotionDetectionClient::setIsRecordValue() { alarm_.rearm(); }

void MotionDetectionClient::didReceiveResponse() {
  logLine(QStringLiteral(" Connection established with the server.\n Receiving data from the server."));
  const int status = con_ ? con_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
  if (status != 200) {
    MLogger::writeLogFile(QStringLiteral("Motion detection failed for camera position:%1. Error: %2 ")
                              .arg(index())
                              .arg(con_ ? headerText(con_) : QString()));
    if (controller()) controller()->alarmStreamRefused(index(), status);
    tellTrouble(motionTroubleForStatus(status));
    return;
  }
  tellTrouble({});
  streaming_ = true;
  streamSince_ = scheduler_->now();
  MLogger::writeLogFile(QStringLiteral("Motion Detection has been started for camera position:%1").arg(index()));
  alarm_.setArmed(true);
}

void MotionDetectionClient::didReceiveData(const QByteArray& chunk) {
  // One event per chunk, however many bytes of value 1; none while disarmed.
  if (alarm_.isArmed() && chunkHoldsMotion(chunk.constData(), size_t(chunk.size()))) alarm_.motion();
}

void MotionDetectionClient::didFailWithError(const QString& description) {
  logLine(QStringLiteral(" Connection failed with the server"));
  logLine(redactUrl(description));
  MLogger::writeLogFile(QStringLiteral("Connection failed for the camera position:%1").arg(index()));
  retryAfterPause();
}

// Try again after a pause rather than at once, so an unreachable camera neither spins nor floods
// the log.
void MotionDetectionClient::retryAfterPause() {
  const auto pause = retryPauses_.nextPause();
  retryPending_ = true;
  const int generation = ++retryGeneration_;
  QPointer<MotionDetectionClient> self(this);
  scheduler_->after(pause, this, [self, generation] {
    if (!self || !self->retryPending_ || self->retryGeneration_ != generation) return;
    self->retryPending_ = false;
    self->ConnectToServer();
  });
}

void MotionDetectionClient::tellTrouble(const QString& sentence) {
  if (controller()) controller()->alarmTroubleChanged(index(), sentence);
}

void MotionDetectionClient::connectionDidFinishLoading() { logLine(QStringLiteral("Connection finish loading")); }

}  // namespace gw
