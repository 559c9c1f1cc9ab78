#include "onvif/SoapCaller.h"

#include "platform/HttpLogin.h"

#include <QDateTime>

namespace gw::onvif {

SoapCaller::SoapCaller(const Credentials& credentials, QObject* parent)
    : QObject(parent), credentials_(credentials),
      login_(std::make_unique<HttpLogin>(credentials.userName, credentials.password)) {}

SoapCaller::~SoapCaller() { abortAll(); }

// The exchanges in flight are the caller's children; one whose answer is being handed over is
// not (it is deleted once the answer is through), so a `done` that aborts the rest is safe.
void SoapCaller::abortAll() {
  for (HttpExchange* exchange : findChildren<HttpExchange*>(Qt::FindDirectChildrenOnly)) {
    disconnect(exchange, nullptr, this, nullptr);
    delete exchange;  // closes its connection at once
  }
}

void SoapCaller::post(const QUrl& service, const QString& action, const QString& body, bool authenticated, Done done,
                      int timeoutMs, const QString& header) {
  const QByteArray contentType =
      QStringLiteral("application/soap+xml; charset=utf-8; action=\"%1\"").arg(action).toUtf8();
  const QDateTime cameraNow = QDateTime::currentDateTimeUtc().addMSecs(clockOffsetMs_);
  const QByteArray envelope = soapEnvelope(body, authenticated ? credentials_ : Credentials{}, cameraNow, {}, header);
  // A reply that grows past the cap is cut off the moment it passes it; one that drips on is
  // cut off by the deadlines.
  HttpExchange::Limits limits;
  limits.maxBody = std::size_t(kMaxReplyBytes);
  limits.idleMs = timeoutMs;
  limits.totalMs = timeoutMs * 2;
  auto* exchange = new HttpExchange(service, contentType, envelope, login_.get(), limits, this);
  connect(exchange, &HttpExchange::finished, this,
          [exchange, done = std::move(done)](const HttpExchange::Outcome& o) {
            exchange->setParent(nullptr);  // no longer in flight: abortAll leaves it alone
            exchange->deleteLater();
            Answer a;
            a.status = o.status;
            a.error = o.error;
            a.errorString = o.errorText;
            a.data = o.body;
            a.bytesRead = o.bytesRead;
            done(a);
          });
  exchange->start();
}

}  // namespace gw::onvif
