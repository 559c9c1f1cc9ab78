#include "onvif/SoapCaller.h"

#include <QAuthenticator>
#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTimer>

namespace gw::onvif {

SoapCaller::SoapCaller(const Credentials& credentials, QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)), credentials_(credentials) {
  // Cameras are on the local network: never send their credentials through a proxy.
  manager_->setProxy(QNetworkProxy::NoProxy);
  connect(manager_, &QNetworkAccessManager::authenticationRequired, this,
          [this](QNetworkReply* reply, QAuthenticator* authenticator) {
            // HTTP Digest (or Basic) where the camera demands it; a second challenge for the same
            // request means the credentials were refused, and is left unanswered.
            if (reply->property("gwAuthenticated").toBool() || credentials_.userName.isEmpty()) return;
            reply->setProperty("gwAuthenticated", true);
            authenticator->setUser(credentials_.userName);
            authenticator->setPassword(credentials_.password);
          });
}

SoapCaller::~SoapCaller() { abortAll(); }

void SoapCaller::abortAll() {
  for (QNetworkReply* reply : manager_->findChildren<QNetworkReply*>()) {
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
  }
}

QNetworkReply* SoapCaller::post(const QUrl& service, const QString& action, const QString& body, bool authenticated,
                                Done done, int timeoutMs, const QString& header) {
  QNetworkRequest request(service);
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1\"").arg(action));
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  request.setTransferTimeout(timeoutMs);
  const QDateTime cameraNow = QDateTime::currentDateTimeUtc().addMSecs(clockOffsetMs_);
  const QByteArray envelope = soapEnvelope(body, authenticated ? credentials_ : Credentials{}, cameraNow, {}, header);
  QNetworkReply* reply = manager_->post(request, envelope);
  // Qt's network thread stops reading just past the cap instead of buffering whatever the peer
  // sends while this thread is busy; a reply that grows past the cap, or drips on past the
  // deadline, is cut off.
  reply->setReadBufferSize(kMaxReplyBytes + 1);
  connect(reply, &QNetworkReply::readyRead, this, [reply] {
    if (reply->bytesAvailable() > kMaxReplyBytes) reply->abort();
  });
  QTimer::singleShot(timeoutMs * 2, reply, [reply] { reply->abort(); });
  connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
    reply->deleteLater();
    Answer a;
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.error = reply->error();
    a.errorString = reply->errorString();
    a.data = reply->isOpen() && reply->bytesAvailable() <= kMaxReplyBytes ? reply->readAll() : QByteArray();
    done(a);
  });
  return reply;
}

}  // namespace gw::onvif
