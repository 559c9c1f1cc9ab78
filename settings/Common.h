#pragma once
// The settings store: every value that outlives a run, read and written by key through
// class-level calls. Every value is stored as text; absent or empty values read as fixed
// defaults. Camera passwords go to the credential store, never into the preferences file.
//
// All calls are main-thread calls; none of them waits (the keyring answers asynchronously,
// see getPasswordForCamIndex and whenPasswordKnown).
#include <QString>

#include <functional>
#include <optional>

class QObject;

namespace gw {

class CredentialStore;

// Posted once per process when no credential store answers and passwords are kept in
// memory for this session only.
inline const QString CredentialStoreUnavailableNotification =
    QStringLiteral("CredentialStoreUnavailable");
// Posted once per process when the preferences file cannot be written (its folder is read-only
// or full): what is changed now is lost at the end of the run. userInfo: the file's path.
inline const QString PreferencesNotSavedNotification = QStringLiteral("PreferencesNotSaved");
// Posted when the credential store's answer for a key has come (userInfo: the key,
// "PasswordCam" + n for slot n), so holders of a value read before it can refresh it.
inline const QString CredentialAnsweredNotification = QStringLiteral("CredentialAnswered");

class Common {
 public:
  Common() = delete;

  // Camera fields, by slot number (any integer; the key is prefix + "%i" of the index). A whole
  // camera is read and written as one record through CameraStore.
  static QString getNameCamForIndex(int index);
  static void setNameForCamIndex(int index, const QString& value);
  static QString getURLForCamIndex(int index);
  static void setURLFoeCamIndex(int index, const QString& value);
  static QString getPortForCamIndex(int index);
  static void setPortForCamIndex(int index, const QString& value);
  static QString getUserNameForCamIndex(int index);
  static void setUserNameForCamIndex(int index, const QString& value);
  // The slot's password as known now. Until the keyring has answered for the slot (normally a
  // few milliseconds after the first question; at most KeychainCredentialStore::kAnswerBoundMs)
  // this is an old clear-text copy from the preferences, or "": whoever needs the real password
  // waits with whenPasswordKnown. Writing back the value handed out before the answer, as the
  // camera list does at start-up, changes nothing.
  static QString getPasswordForCamIndex(int index);
  static void setPasswordForCamIndex(int index, const QString& value);
  // True once getPasswordForCamIndex(index) gives the keyring's answer (or the session's own
  // password, when no keyring answers).
  static bool isPasswordKnown(int index);
  // Calls `then` on the main thread once isPasswordKnown(index): at once when it already is,
  // else when the keyring answers or gives up (never later than the bound). Not called when
  // `context` is destroyed first.
  static void whenPasswordKnown(int index, QObject* context, std::function<void()> then);
  static QString getModelNameForCamIndex(int index);
  static void setModelNameForCamIndex(int index, const QString& value);
  static QString getLocNameForCamIndex(int index);
  static void setLocNameForCamIndex(int index, const QString& value);
  static QString getMacAddressForCamIndex(int index);
  static void setMacAddressForCamIndex(int index, const QString& value);
  static QString getImageNameForCamIndex(int index);
  static void setImageNameForCamIndex(int index, const QString& value);
  // A full stream address ("rtsp://relay:8554/frontdoor") for cameras and relays that serve
  // another path than the default; empty means host and port with the default path.
  // Never holds credentials: a user name and password written into an address given to either
  // setter below go to the slot's user name and its password (the credential store), and the
  // address is kept without them (credentialsInAddress). One found in the preferences (from an
  // older version) is taken out the same way when it is read; the address leaves the file with
  // its password only once the credential store has kept it.
  static QString getStreamURLForCamIndex(int index);
  static void setStreamURLForCamIndex(int index, const QString& value);
  // The camera's second, smaller stream ("rtsp://192.0.2.10:554/stream2"), opened with the same
  // credentials as the stream above (the main stream); empty: the camera has one stream.
  static QString getSubStreamURLForCamIndex(int index);
  static void setSubStreamURLForCamIndex(int index, const QString& value);
  // Which stream the wall's four- and nine-tile layouts show: "main" for a camera whose sub
  // stream is poor; anything else (empty by default) the sub stream, when there is one.
  static QString getWallStreamForCamIndex(int index);
  static void setWallStreamForCamIndex(int index, const QString& value);
  // The camera's ONVIF device service ("http://cam:80/onvif/device_service", no credentials);
  // empty for a camera not known to speak ONVIF.
  static QString getOnvifURLForCamIndex(int index);
  static void setOnvifURLForCamIndex(int index, const QString& value);
  // Where the slot's motion alarm takes motion from: "stream", "onvif", "picture", or empty
  // (chosen by what the camera offers); settings/MotionSettings.h reads it.
  static QString getMotionSourceForCamIndex(int index);
  static void setMotionSourceForCamIndex(int index, const QString& value);
  // Motion in the picture: "low", "medium" (empty) or "high"; and the areas it ignores.
  static QString getMotionSensitivityForCamIndex(int index);
  static void setMotionSensitivityForCamIndex(int index, const QString& value);
  static QString getMotionMaskForCamIndex(int index);
  static void setMotionMaskForCamIndex(int index, const QString& value);
  // Removes every per-camera key of the slot (the camera's fields, its stream address, recording
  // counter, file name and duration) and its password, from the credential store and any
  // clear-text copy; other slots keep theirs.
  static void removeCameraKeys(int index);

  // Stored numbers are read clamped to ranges in which the arithmetic that uses them cannot
  // overflow, whatever a hand-edited file holds (below 0 reads as 0):
  static constexpr int kMaxMovNum = 999999999;         // the counter, advanced by 1 per file
  static constexpr int kMaxMegabytes = 8388608;        // 8 TiB: times 1048576 fits 64 bits
  static constexpr int kMaxAlarmRecordTime = 2000000;  // seconds: (that + 20) * 1000 ms fits 32 bits
  static constexpr double kMaxRecordTime = 1000000.0;  // also fits an int when made whole

  // Recording counter: integer, default 1.
  static int getMovNumForCamIndex(int index);
  static void setMovNumForCamIndex(int index, int value);

  // Recording file name ("cam" + n by default) and duration (5.0 by default), slots 1 to 6.
  static QString getFileNameForCamIndex(int index);
  static void setFileNameForCamIndex(int index, const QString& value);
  static double getRecordTimeForCamIndex(int index);
  static void setRecordTimeForCamIndex(int index, double value);

  // Global values.
  static QString getApplicationSetupFlag();  // "NOTSET" by default
  static void setApplicationSetupFlag(const QString& value);
  static QString getDirectoryPath();  // the home folder by default
  static void setDirectoryPath(const QString& value);
  static int getMaxSize();  // megabytes, 50 by default
  static void setMaxSize(int value);
  static int getReservedSpace();  // megabytes, 2000 by default
  static void setReservedSpace(int value);
  static int getAlarmRecordTime();  // seconds, 60 by default
  static void setAlarmRecordTime(int value);
  // The seconds before an alarm its recording begins with (each armed camera keeps them), 5 by
  // default, 0 to kMaxPreAlarmSeconds.
  static constexpr int kMaxPreAlarmSeconds = 30;
  static int getPreAlarmSeconds();
  static void setPreAlarmSeconds(int value);
  // 0: ".mpg", re-encoded (the default); 1: ".mkv", the camera's streams copied as they come.
  static int getRecordFormat();
  static void setRecordFormat(int value);
  // Whether falling below the reserved space stops recordings (on by default).
  static bool getStopRecordingOnLowSpace();
  static void setStopRecordingOnLowSpace(bool value);

  // Company and product names from Config.txt in the resource folder, re-read on every call.
  // No value when the file is empty or lacks the label; "Kelvo" / "Gridwatch" when the file
  // cannot be read at all.
  static std::optional<QString> getCompanyName();
  static std::optional<QString> getProductName();

  // Defaults of the camera search and the maker's web pages (CommonSearchDefaults.cpp).
  // The password the search fills in for a found camera lives in the credential store like
  // the camera passwords; an empty value restores the built-in default.
  static QString getDefaultCameraPassword();
  static void setDefaultCameraPassword(const QString& value);
  // The maker's pages opened from the help and About windows; empty reads as the build's
  // default address.
  enum class MakerPage { KnowledgeBase, Forum, SupportCentre, Home, Facebook, Twitter };
  static QString getMakerPageAddress(MakerPage page);
  static void setMakerPageAddress(MakerPage page, const QString& value);

  // Where the preferences file lives (for messages and tests).
  static QString preferencesFilePath();
  // Writes pending changes to the file now (they are otherwise written from the event loop
  // soon after the change, and when the program ends).
  static void syncPreferences();

  // The credential store used for passwords; the default is the desktop keyring, falling
  // back to memory for this session when none answers. Replaceable for tools that must not
  // touch a keyring.
  static CredentialStore& credentialStore();
  static void setCredentialStore(CredentialStore* store);  // not owned; nullptr restores

  // Raw access for the store's own helpers and tests: the stored text, or a null QString.
  static QString storedText(const QString& key);
  static void storeText(const QString& key, const QString& value);
  static void removeStoredKey(const QString& key);
};

}  // namespace gw
