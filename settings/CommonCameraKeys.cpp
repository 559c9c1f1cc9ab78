// The per-camera families of the settings store: one key per field and slot, the slot number
// appended to the field's prefix with "%i".
#include "settings/Common.h"

#include "settings/CredentialStore.h"
#include "settings/PreferencesText.h"

#include <algorithm>
#include <cmath>

namespace gw {

namespace {

QString key(const char* prefix, int index) {
  return QString::fromLatin1(prefix) + QString::asprintf("%i", index);
}

QString text(const char* prefix, int index) { return Common::storedText(key(prefix, index)); }

}  // namespace

#define GW_TEXT_FAMILY(Getter, Setter, prefix)                                        \
  QString Common::Getter(int index) { return text(prefix, index); }                  \
  void Common::Setter(int index, const QString& value) {                              \
    storeText(key(prefix, index), value);                                             \
  }

GW_TEXT_FAMILY(getNameCamForIndex, setNameForCamIndex, "NameCam")
GW_TEXT_FAMILY(getURLForCamIndex, setURLFoeCamIndex, "URLCam")
GW_TEXT_FAMILY(getPortForCamIndex, setPortForCamIndex, "PortCam")
GW_TEXT_FAMILY(getUserNameForCamIndex, setUserNameForCamIndex, "UserNameCam")
GW_TEXT_FAMILY(getModelNameForCamIndex, setModelNameForCamIndex, "ModelNameCam")
GW_TEXT_FAMILY(getLocNameForCamIndex, setLocNameForCamIndex, "LocNameCam")
GW_TEXT_FAMILY(getMacAddressForCamIndex, setMacAddressForCamIndex, "MacAddressCam")
GW_TEXT_FAMILY(getImageNameForCamIndex, setImageNameForCamIndex, "ImageNameCam")
GW_TEXT_FAMILY(getStreamURLForCamIndex, setStreamURLForCamIndex, "StreamURLCam")
#undef GW_TEXT_FAMILY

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
// preferences (from an older store) moves to the credential store on first read.
QString Common::getPasswordForCamIndex(int index) {
  const QString k = key("PasswordCam", index);
  CredentialStore& store = credentialStore();
  if (const auto secret = store.read(k)) return *secret;
  const QString legacy = storedText(k);
  if (legacy.isEmpty()) return QString("");
  // Only drop the old copy once the credential store has really kept it; otherwise the
  // password would be lost at the next start.
  if (store.write(k, legacy)) removeStoredKey(k);
  return legacy;
}

void Common::setPasswordForCamIndex(int index, const QString& value) {
  const QString k = key("PasswordCam", index);
  // An older clear-text copy must not outlive a change: it would come back after a delete.
  if (!storedText(k).isNull()) removeStoredKey(k);
  if (value.isEmpty())
    credentialStore().remove(k);
  else
    credentialStore().write(k, value);
}

}  // namespace gw
