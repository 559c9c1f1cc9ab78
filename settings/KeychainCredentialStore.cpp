#include "settings/KeychainCredentialStore.h"

#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"
#include "settings/Common.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace gw {

namespace {

// Waits for one keychain job with a local event loop that takes no user input, so a window
// cannot re-enter the settings store while the keyring answers. The keyring may show an unlock
// prompt, hence the generous bound.
constexpr int kJobTimeoutMs = 60'000;

bool runJob(QKeychain::Job& job) {
  job.setAutoDelete(false);
  QEventLoop loop;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
    finished = true;
    loop.quit();
  });
  QTimer::singleShot(kJobTimeoutMs, &loop, &QEventLoop::quit);
  job.start();
  if (!finished) loop.exec(QEventLoop::ExcludeUserInputEvents);
  return finished;
}

bool backendMissing(QKeychain::Error error) {
  return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
         error == QKeychain::AccessDenied || error == QKeychain::OtherError;
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : service_(std::move(service)) {
  if (!QCoreApplication::instance()) unavailable_ = true;  // no event loop, no keyring talk
}

void KeychainCredentialStore::markUnavailable(const QString& why) {
  if (unavailable_) return;
  unavailable_ = true;
  logLine(QStringLiteral("No credential store answers (%1): camera passwords are kept for this "
                         "session only.")
              .arg(why));
  NotificationCenter::defaultCenter().post(CredentialStoreUnavailableNotification);
}

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
  if (unavailable_ || known_.value(key)) return session_.read(key);
  QKeychain::ReadPasswordJob job(service_);
  job.setKey(key);
  if (!runJob(job)) {
    markUnavailable(QStringLiteral("timed out"));
    return session_.read(key);
  }
  if (job.error() == QKeychain::EntryNotFound) {
    known_.insert(key, true);
    session_.remove(key);
    return std::nullopt;
  }
  if (job.error() != QKeychain::NoError) {
    if (backendMissing(job.error())) markUnavailable(job.errorString());
    return session_.read(key);
  }
  known_.insert(key, true);
  session_.write(key, job.textData());
  return job.textData();
}

bool KeychainCredentialStore::write(const QString& key, const QString& value) {
  // The camera list writes every listed camera back each time the wall shows: an unchanged
  // password costs no keyring round trip.
  if (!unavailable_ && known_.value(key) && session_.read(key) == value) return true;
  session_.write(key, value);
  known_.insert(key, true);  // for this session the value just set is the answer
  if (unavailable_) return false;
  QKeychain::WritePasswordJob job(service_);
  job.setKey(key);
  job.setTextData(value);
  if (!runJob(job)) {
    markUnavailable(QStringLiteral("timed out"));
    return false;
  }
  if (job.error() != QKeychain::NoError) {
    if (backendMissing(job.error())) markUnavailable(job.errorString());
    return false;
  }
  return true;
}

void KeychainCredentialStore::remove(const QString& key) {
  if (known_.value(key) && !session_.read(key)) return;  // known to be absent already
  session_.remove(key);
  known_.insert(key, true);
  if (unavailable_) return;
  QKeychain::DeletePasswordJob job(service_);
  job.setKey(key);
  if (!runJob(job)) {
    markUnavailable(QStringLiteral("timed out"));
    return;
  }
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound &&
      backendMissing(job.error()))
    markUnavailable(job.errorString());
}

}  // namespace gw
