#include "settings/Common.h"

#include "platform/DiagnosticLog.h"
#include "platform/NotificationCenter.h"
#include "settings/KeychainCredentialStore.h"
#include "settings/PreferencesText.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace gw {

namespace {

QSettings& preferences() {
  // Flat keys in an INI file under $XDG_CONFIG_HOME (or ~/.config).
  static QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("gridwatch"),
                            QStringLiteral("gridwatch"));
  return settings;
}

CredentialStore* overrideStore = nullptr;

// A preferences file that cannot be written (a read-only or full settings folder) would lose
// every change at the end of the run without a word. The write QSettings would make from the
// event loop after a burst of changes is made here instead, on the same turn, and its outcome
// told once.
bool writeScheduled = false;
bool toldNotSaved = false;

void writeSoonAndCheck() {
  if (writeScheduled || toldNotSaved || !QCoreApplication::instance()) return;
  writeScheduled = true;
  QTimer::singleShot(0, QCoreApplication::instance(), [] {
    writeScheduled = false;
    preferences().sync();
    if (preferences().status() != QSettings::AccessError) return;
    toldNotSaved = true;
    const QString path = preferences().fileName();
    logLine(QStringLiteral("The settings cannot be written to %1: changes are kept until the program ends").arg(path));
    NotificationCenter::defaultCenter().post(PreferencesNotSavedNotification, nullptr, path);
  });
}

QString textOr(const QString& key, const QString& fallback) {
  const QString stored = Common::storedText(key);
  return stored.isEmpty() ? fallback : stored;
}

int intOr(const QString& key, int fallback, int max) {
  const QString stored = Common::storedText(key);
  return stored.isEmpty() ? fallback : std::clamp(leadingInt32(stored), 0, max);
}

void storeInt(const QString& key, int value) {
  Common::storeText(key, QString::asprintf("%d", value));
}

}  // namespace

QString Common::storedText(const QString& key) {
  const QVariant value = preferences().value(key);
  return value.isValid() ? value.toString() : QString();
}

// QSettings writes the file from the event loop soon after a change, and at the end; flushing
// on every write would make the main thread wait for the disk once per value (the camera list
// writes dozens at a time).
void Common::storeText(const QString& key, const QString& value) {
  const QVariant current = preferences().value(key);
  if (current.isValid() && current.toString() == value) return;  // unchanged: nothing to write
  preferences().setValue(key, value);
  writeSoonAndCheck();
}

void Common::removeStoredKey(const QString& key) {
  preferences().remove(key);
  writeSoonAndCheck();
}

QString Common::preferencesFilePath() { return preferences().fileName(); }

void Common::syncPreferences() { preferences().sync(); }

CredentialStore& Common::credentialStore() {
  if (overrideStore) return *overrideStore;
  static KeychainCredentialStore* keyring = [] {
    // Lives until the process ends: its jobs report after main() has long stopped caring.
    auto* store = new KeychainCredentialStore;
    QObject::connect(store, &CredentialStore::answered, [](const QString& key) {
      NotificationCenter::defaultCenter().post(CredentialAnsweredNotification, nullptr, key);
    });
    return store;
  }();
  return *keyring;
}

void Common::setCredentialStore(CredentialStore* store) { overrideStore = store; }

// ---- global values -------------------------------------------------------------------------

QString Common::getApplicationSetupFlag() {
  return textOr(QStringLiteral("appSetupFlag"), QStringLiteral("NOTSET"));
}
void Common::setApplicationSetupFlag(const QString& value) {
  storeText(QStringLiteral("appSetupFlag"), value);
}

QString Common::getDirectoryPath() { return textOr(QStringLiteral("DirectoryPath"), QDir::homePath()); }
void Common::setDirectoryPath(const QString& value) { storeText(QStringLiteral("DirectoryPath"), value); }

int Common::getMaxSize() { return intOr(QStringLiteral("fileMaxSize"), 50, kMaxMegabytes); }
void Common::setMaxSize(int value) { storeInt(QStringLiteral("fileMaxSize"), value); }

int Common::getReservedSpace() { return intOr(QStringLiteral("ReservedSpace"), 2000, kMaxMegabytes); }
void Common::setReservedSpace(int value) { storeInt(QStringLiteral("ReservedSpace"), value); }

int Common::getAlarmRecordTime() { return intOr(QStringLiteral("AlarmRecordTime"), 60, kMaxAlarmRecordTime); }
void Common::setAlarmRecordTime(int value) { storeInt(QStringLiteral("AlarmRecordTime"), value); }
int Common::getPreAlarmSeconds() { return intOr(QStringLiteral("PreAlarmSeconds"), 5, kMaxPreAlarmSeconds); }
void Common::setPreAlarmSeconds(int value) {
  storeInt(QStringLiteral("PreAlarmSeconds"), std::clamp(value, 0, kMaxPreAlarmSeconds));
}

int Common::getRecordFormat() { return intOr(QStringLiteral("RecordFormat"), 0, 1) == 1 ? 1 : 0; }
void Common::setRecordFormat(int value) { storeInt(QStringLiteral("RecordFormat"), value == 1 ? 1 : 0); }

bool Common::getStopRecordingOnLowSpace() { return intOr(QStringLiteral("StopRecOnLowSpace"), 1, 1) != 0; }
void Common::setStopRecordingOnLowSpace(bool value) { storeInt(QStringLiteral("StopRecOnLowSpace"), value ? 1 : 0); }

}  // namespace gw
