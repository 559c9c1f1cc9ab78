#include "settings/KeychainCredentialStore.h"

#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"
#include "platform/SessionBus.h"
#include "settings/Common.h"

#include <QCoreApplication>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace gw {

namespace {

bool backendMissing(QKeychain::Error error) {
  return error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
         error == QKeychain::AccessDenied || error == QKeychain::OtherError;
}

}  // namespace

KeychainCredentialStore::KeychainCredentialStore(QString service) : service_(std::move(service)) {
  if (!QCoreApplication::instance()) unavailable_ = true;  // no event loop, no keyring talk
}

bool KeychainCredentialStore::usable() {
  if (!busChecked_) {
    busChecked_ = true;
    // Asking the library without a bus would make it start one (see SessionBus.h).
    if (!unavailable_ && !sessionBusAvailable()) markUnavailable(QStringLiteral("no session bus"));
  }
  return !unavailable_;
}

void KeychainCredentialStore::markKnown(const QString& key) {
  const bool wasKnown = known_.contains(key);
  known_.insert(key);
  if (!wasKnown) emit answered(key);
}

void KeychainCredentialStore::markUnavailable(const QString& why) {
  if (unavailable_) return;
  unavailable_ = true;
  logLine(QStringLiteral("No credential store answers (%1): camera passwords are kept for this "
                         "session only.")
              .arg(why));
  // Whoever waits for an answer goes on with this session's passwords.
  const QSet<QString> waiting = asking_;
  for (const QString& key : waiting) markKnown(key);
}

// The user hears of it once, when it matters: a password could not be kept, or someone waited
// for one in vain. A program that never stores a password has nothing to be told.
void KeychainCredentialStore::tellOnce() {
  if (told_) return;
  told_ = true;
  NotificationCenter::defaultCenter().post(CredentialStoreUnavailableNotification);
}

bool KeychainCredentialStore::known(const QString& key) const { return unavailable_ || known_.contains(key); }

std::optional<QString> KeychainCredentialStore::read(const QString& key) {
  if (usable() && !known_.contains(key)) {
    ask(key);
    return std::nullopt;
  }
  const auto it = values_.constFind(key);
  if (it == values_.constEnd()) return std::nullopt;
  return *it;
}

void KeychainCredentialStore::ask(const QString& key) {
  if (asking_.contains(key)) return;
  asking_.insert(key);
  auto* job = new QKeychain::ReadPasswordJob(service_, this);
  job->setAutoDelete(true);
  job->setKey(key);
  connect(job, &QKeychain::Job::finished, this, [this, key, job] {
    asking_.remove(key);
    const QKeychain::Error error = job->error();
    if (!local_.contains(key)) {  // what this session set since is newer than the keyring's answer
      if (error == QKeychain::NoError) {
        values_.insert(key, job->textData());
        durable_.insert(key);
      } else if (error == QKeychain::EntryNotFound) {
        values_.remove(key);
        durable_.insert(key);
      }
    }
    if (error != QKeychain::NoError && error != QKeychain::EntryNotFound && backendMissing(error))
      markUnavailable(job->errorString());
    const bool late = known_.contains(key);
    markKnown(key);
    if (late) emit answered(key);  // an answer after the bound: the value may have changed
  });
  job->start();
  // A keyring that neither answers nor fails (a hung daemon, an unlock prompt nobody sees)
  // must not leave anyone waiting.
  QTimer::singleShot(kAnswerBoundMs, this, [this, key] {
    if (!asking_.contains(key) || known_.contains(key)) return;
    markUnavailable(QStringLiteral("no answer within %1 s").arg(kAnswerBoundMs / 1000));
    tellOnce();
  });
}

void KeychainCredentialStore::write(const QString& key, const QString& value, Kept kept) {
  const bool usableNow = usable();
  // The camera list writes every listed camera back each time the wall shows: an unchanged
  // password costs no keyring round trip.
  if (usableNow && durable_.contains(key) && values_.contains(key) && values_.value(key) == value) {
    if (kept) kept(true);
    return;
  }
  values_.insert(key, value);
  local_.insert(key);
  durable_.remove(key);
  markKnown(key);
  if (!usableNow) {
    if (!value.isEmpty()) tellOnce();
    if (kept) kept(false);
    return;
  }
  auto* job = new QKeychain::WritePasswordJob(service_, this);
  job->setAutoDelete(true);
  job->setKey(key);
  job->setTextData(value);
  connect(job, &QKeychain::Job::finished, this, [this, key, value, kept, job] {
    const bool ok = job->error() == QKeychain::NoError;
    if (ok && values_.value(key) == value && values_.contains(key)) durable_.insert(key);
    if (!ok && backendMissing(job->error())) markUnavailable(job->errorString());
    if (!ok && !value.isEmpty()) tellOnce();
    if (kept) kept(ok);
  });
  job->start();
}

void KeychainCredentialStore::remove(const QString& key) {
  const bool usableNow = usable();
  if (usableNow && durable_.contains(key) && !values_.contains(key)) return;  // known to be absent
  values_.remove(key);
  local_.insert(key);
  durable_.remove(key);
  markKnown(key);
  if (!usableNow) return;
  auto* job = new QKeychain::DeletePasswordJob(service_, this);
  job->setAutoDelete(true);
  job->setKey(key);
  connect(job, &QKeychain::Job::finished, this, [this, key, job] {
    const QKeychain::Error error = job->error();
    if ((error == QKeychain::NoError || error == QKeychain::EntryNotFound) && !values_.contains(key))
      durable_.insert(key);
    else if (error != QKeychain::NoError && error != QKeychain::EntryNotFound && backendMissing(error))
      markUnavailable(job->errorString());
  });
  job->start();
}

}  // namespace gw
