// The per-camera families of the settings store: one key per field and slot, the slot number
// appended to the field's prefix with "%i".
#include "settings/Common.h"

#include "settings/CredentialStore.h"
#include "settings/PreferencesText.h"
#include "settings/StreamAddress.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace gw {

namespace {

QString key(const char* prefix, int index) {
  return QString::fromLatin1(prefix) + QString::asprintf("%i", index);
}

QString text(const char* prefix, int index) { return Common::storedText(key(prefix, index)); }

}  // namespace

// Every text family: getter, setter, key prefix.
#define GW_TEXT_FAMILIES(X)                                          \
  X(getNameCamForIndex, setNameForCamIndex, "NameCam")               \
  X(getURLForCamIndex, setURLFoeCamIndex, "URLCam")                  \
  X(getPortForCamIndex, setPortForCamIndex, "PortCam")               \
  X(getUserNameForCamIndex, setUserNameForCamIndex, "UserNameCam")   \
  X(getModelNameForCamIndex, setModelNameForCamIndex, "ModelNameCam") \
  X(getLocNameForCamIndex, setLocNameForCamIndex, "LocNameCam")      \
  X(getMacAddressForCamIndex, setMacAddressForCamIndex, "MacAddressCam") \
  X(getImageNameForCamIndex, setImageNameForCamIndex, "ImageNameCam") \
  X(getWallStreamForCamIndex, setWallStreamForCamIndex, "WallStreamCam") \
  X(getOnvifURLForCamIndex, setOnvifURLForCamIndex, "OnvifURLCam")              \
  X(getMotionSourceForCamIndex, setMotionSourceForCamIndex, "MotionSourceCam") \
  X(getMotionSensitivityForCamIndex, setMotionSensitivityForCamIndex, "MotionSensitivityCam") \
  X(getMotionMaskForCamIndex, setMotionMaskForCamIndex, "MotionMaskCam")

#define GW_TEXT_FAMILY(Getter, Setter, prefix)                                        \
  QString Common::Getter(int index) { return text(prefix, index); }                  \
  void Common::Setter(int index, const QString& value) {                              \
    storeText(key(prefix, index), value);                                             \
  }
GW_TEXT_FAMILIES(GW_TEXT_FAMILY)
#undef GW_TEXT_FAMILY

// The stream addresses: kept without credentials (see Common.h).
#define GW_ADDRESS_FAMILIES(X)                                            \
  X(getStreamURLForCamIndex, setStreamURLForCamIndex, "StreamURLCam")    \
  X(getSubStreamURLForCamIndex, setSubStreamURLForCamIndex, "SubStreamURLCam")

namespace {

QString passwordKey(int index) { return key("PasswordCam", index); }

// Takes the credentials out of an address about to be stored, or found stored: the user name to
// the slot's field, the password to the credential store. Returns the address to keep. A stored
// address (`wasStored`) is rewritten without them only once the credential store has kept the
// password, so that a missing or failing keyring does not cost it at the next start.
QString takeOutCredentials(const char* prefix, int index, const QString& value, bool wasStored) {
  const StreamAddress taken = credentialsInAddress(value);
  if (taken.userName.isEmpty() && taken.password.isEmpty()) return value;
  if (!taken.userName.isEmpty()) Common::setUserNameForCamIndex(index, taken.userName);
  const QString k = key(prefix, index);
  if (taken.password.isEmpty()) {
    Common::storeText(k, taken.url);
    return taken.url;
  }
  if (!wasStored) {
    Common::setPasswordForCamIndex(index, taken.password);
    Common::storeText(k, taken.url);
    return taken.url;
  }
  // Asked once while the keyring works on it, however often the address is read meanwhile.
  static QSet<QString> inFlight;
  if (inFlight.contains(k)) return taken.url;
  inFlight.insert(k);
  Common::credentialStore().write(passwordKey(index), taken.password, [k, value, url = taken.url](bool kept) {
    inFlight.remove(k);
    if (kept && Common::storedText(k) == value) Common::storeText(k, url);
  });
  return taken.url;
}

// Writing back the address as read, while its stored copy still holds the password the
// credential store has not kept yet (the camera list writes every camera back at start-up), is
// no change: that copy must stay until the password is kept.
bool isStoredWithCredentials(const char* prefix, int index, const QString& value) {
  const QString stored = text(prefix, index);
  return stored != value && !credentialsInAddress(stored).password.isEmpty() && credentialsInAddress(stored).url == value;
}

}  // namespace

#define GW_ADDRESS_FAMILY(Getter, Setter, prefix)                                     \
  QString Common::Getter(int index) {                                                 \
    const QString stored = text(prefix, index);                                       \
    return stored.contains(QLatin1Char('@')) ? takeOutCredentials(prefix, index, stored, true) : stored; \
  }                                                                                   \
  void Common::Setter(int index, const QString& value) {                              \
    if (isStoredWithCredentials(prefix, index, value)) return;                        \
    storeText(key(prefix, index), takeOutCredentials(prefix, index, value, false));   \
  }
GW_ADDRESS_FAMILIES(GW_ADDRESS_FAMILY)
#undef GW_ADDRESS_FAMILY

namespace {

// The prefix of every per-camera key kept in the preferences (the password's is not: it lives
// in the credential store).
#define GW_PREFIX(Getter, Setter, prefix) prefix,
const char* const kCameraKeyPrefixes[] = {GW_TEXT_FAMILIES(GW_PREFIX) GW_ADDRESS_FAMILIES(GW_PREFIX) "MovNumCam",
                                          "FileNameCam", "RecTimeCam"};
#undef GW_PREFIX

}  // namespace
#undef GW_TEXT_FAMILIES
#undef GW_ADDRESS_FAMILIES

int Common::getMovNumForCamIndex(int index) {
  const QString stored = text("MovNumCam", index);
  return stored.isEmpty() ? 1 : std::clamp(leadingInt32(stored), 0, kMaxMovNum);
}
void Common::setMovNumForCamIndex(int index, int value) {
  storeText(key("MovNumCam", index), QString::asprintf("%d", value));
}

QString Common::getFileNameForCamIndex(int index) {
  const QString stored = text("FileNameCam", index);
  return stored.isEmpty() ? QStringLiteral("cam%1").arg(index) : stored;
}
void Common::setFileNameForCamIndex(int index, const QString& value) {
  storeText(key("FileNameCam", index), value);
}

double Common::getRecordTimeForCamIndex(int index) {
  const QString stored = text("RecTimeCam", index);
  if (stored.isEmpty()) return 5.0;
  const double value = leadingDouble(stored);
  return std::isfinite(value) ? std::clamp(value, 0.0, kMaxRecordTime) : 0.0;
}
void Common::setRecordTimeForCamIndex(int index, double value) {
  storeText(key("RecTimeCam", index), QString::asprintf("%f", value));
}

// Passwords live in the credential store under the key name. A value found only in the
// preferences (from an older store) moves to the credential store, and its clear-text copy is
// removed only once the credential store has confirmed that it kept it: a keyring that is
// missing or failing must not cost the user the password at the next start.
namespace {

// What getPasswordForCamIndex handed out for a key the store had not answered for yet.
QHash<QString, QString>& handedOutBeforeAnswer() {
  static QHash<QString, QString> values;
  return values;
}

QSet<QString>& moving() {
  static QSet<QString> keys;
  return keys;
}

void moveToCredentialStore(const QString& k, const QString& legacy) {
  if (moving().contains(k)) return;
  moving().insert(k);
  Common::credentialStore().write(k, legacy, [k, legacy](bool kept) {
    moving().remove(k);
    if (kept && Common::storedText(k) == legacy) Common::removeStoredKey(k);
  });
}

}  // namespace

QString Common::getPasswordForCamIndex(int index) {
  const QString k = key("PasswordCam", index);
  CredentialStore& store = credentialStore();
  const std::optional<QString> secret = store.read(k);  // asks the keyring when nobody has yet
  if (secret) return *secret;
  const QString legacy = storedText(k);
  const QString now = legacy.isEmpty() ? QString("") : legacy;
  if (!store.known(k)) {
    handedOutBeforeAnswer().insert(k, now);
    // Once the keyring has answered that it has no entry, the old copy moves there.
    if (!legacy.isEmpty() && !moving().contains(k)) whenPasswordKnown(index, nullptr, [index] { (void)getPasswordForCamIndex(index); });
    return now;
  }
  if (!legacy.isEmpty()) moveToCredentialStore(k, legacy);
  return now;
}

void Common::setPasswordForCamIndex(int index, const QString& value) {
  const QString k = key("PasswordCam", index);
  CredentialStore& store = credentialStore();
  const auto handedOut = handedOutBeforeAnswer().constFind(k);
  if (handedOut != handedOutBeforeAnswer().constEnd()) {
    // Before the answer, writing back what was handed out is no change; it must neither delete
    // nor overwrite what the keyring holds.
    if (!store.known(k) && *handedOut == value) return;
    handedOutBeforeAnswer().remove(k);
  }
  const QString legacy = storedText(k);
  if (!legacy.isNull()) {
    if (value == legacy && !value.isEmpty()) {  // the same password: it moves, as on a read
      moveToCredentialStore(k, legacy);
      return;
    }
    // An older clear-text copy must not outlive a change: it would come back after a delete.
    removeStoredKey(k);
  }
  if (value.isEmpty())
    store.remove(k);
  else
    store.write(k, value);
}

bool Common::isPasswordKnown(int index) { return credentialStore().known(key("PasswordCam", index)); }

void Common::whenPasswordKnown(int index, QObject* context, std::function<void()> then) {
  const QString k = key("PasswordCam", index);
  CredentialStore& store = credentialStore();
  (void)store.read(k);  // the question, if nobody asked it yet
  if (store.known(k)) {
    then();
    return;
  }
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(&store, &CredentialStore::answered, context ? context : &store,
                                 [k, connection, then = std::move(then)](const QString& answeredKey) {
                                   if (answeredKey != k) return;
                                   QObject::disconnect(*connection);
                                   then();
                                 });
}

void Common::removeCameraKeys(int index) {
  for (const char* prefix : kCameraKeyPrefixes) removeStoredKey(key(prefix, index));
  // Unlike setPasswordForCamIndex(index, ""), which before the keyring's answer takes "" for
  // the value handed out, this always deletes: the camera is gone.
  const QString k = key("PasswordCam", index);
  handedOutBeforeAnswer().remove(k);
  removeStoredKey(k);
  credentialStore().remove(k);
}

}  // namespace gw
