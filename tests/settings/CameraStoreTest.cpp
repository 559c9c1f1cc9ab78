// The camera store over a real preferences file and a real keyring: every field of a record
// round trip, clearing a slot, and a file written by the earlier store loading unchanged.
#include "settings/CameraStore.h"
#include "settings/Common.h"
#include "settings/KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include "SettingsTestSupport.h"

using namespace gw;

namespace {

// The preferences as another process reads them from the file.
QSettings fileAsWritten() {
  // Flushes first, since changes may still be pending in memory. The new QSettings is returned as
  // a temporary, which C++17 constructs in place; QSettings cannot be copied, so a named local
  // would not compile here.
  Common::syncPreferences();
  return QSettings(Common::preferencesFilePath(), QSettings::IniFormat);
}

// The first read only starts the lookup and its result is dropped. The wait runs the event loop
// until the key is known, for at most 15 seconds, and the second read gives the answer: nullopt
// when the keyring has no entry.
std::optional<QString> keyringHolds(const QString& key) {
  KeychainCredentialStore fresh;  // no session cache: asks the keyring itself
  (void)fresh.read(key);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fresh.known(key); }, 15000)) << key.toStdString();
  return fresh.read(key);
}

DataObject camera(const QString& name, const QString& password) {
  DataObject c;
  c.setCamName(name);
  c.setCamhost("192.0.2.44");
  c.setCamPort("8080");
  c.setCamUserName("admin, the \"first\"");
  c.setCamPassword(password);
  c.setMacaddr("00:11:22:33:44:55");
  c.setModelName("KELVO:ONYX");
  c.setLocationName(QString::fromUtf8("Hall; 1st floor = left ñ"));
  c.setImageName("Onyx");
  c.setStreamURL("rtsp://relay.example:8554/door?profile=2&x=%41");
  c.setSubStreamURL("rtsp://relay.example:8554/door?profile=3");
  c.setWallStream(kWallShowsMain);
  return c;
}

// Mixes URL delimiters, a percent sign and a blank, so that any escaping or decoding on the way to
// the keyring and back would change it.
const QString kPassword = QStringLiteral("p@ss:w/o%rd 1");

}  // namespace

// First in this file: it replaces the preferences file before anything is pending in it.
TEST(CameraStore, AFileWrittenByTheEarlierStoreLoadsIntoTheSameRecord) {
  // Writes out whatever is pending before the file is swapped, so that it cannot land on top of
  // the copied fixture later.
  Common::syncPreferences();
  const QString fixture =
      qEnvironmentVariable("GRIDWATCH_SOURCE_DIR") + "/tests/settings/fixtures/cameras-earlier-version.ini";
  QDir().mkpath(QFileInfo(Common::preferencesFilePath()).path());
  // QFile::copy() does not overwrite an existing file, so the old one has to go first.
  QFile::remove(Common::preferencesFilePath());
  ASSERT_TRUE(QFile::copy(fixture, Common::preferencesFilePath()));
  // QFile::copy() carries the source's permissions along; a fixture from a read-only tree would
  // leave preferences that the saves below could not write.
  QFile::setPermissions(Common::preferencesFilePath(), QFile::ReadOwner | QFile::WriteOwner);
  Common::syncPreferences();  // the store reads the file afresh

  DataObject expected;
  expected.setCamName(QString::fromUtf8("Porte d'entrée, \"nord\""));
  expected.setCamhost("192.0.2.20");
  expected.setCamPort("8080");
  expected.setCamUserName("admin user");
  expected.setModelName("KELVO:ONYX");
  expected.setLocationName("Hall; 1st floor = left");
  expected.setMacaddr("00:11:22:33:44:55");
  expected.setImageName("Onyx");
  expected.setStreamURL("rtsp://relay.example:8554/door?profile=2&x=%41");
  expected.setDisplayPosition(2);
  EXPECT_EQ(CameraStore::load(2), expected);
  // Only the filled slots come back, in slot order: index 0 is slot 2 and index 1 is slot 3. The
  // list index is therefore not the slot; displayPosition() is.
  const QList<DataObject> cameras = CameraStore::loadCameras();
  ASSERT_EQ(cameras.size(), 2);
  EXPECT_EQ(cameras[1].camName(), "Yard");
  EXPECT_EQ(cameras[1].displayPosition(), 3);

  // Saved back unchanged, the file holds the same keys and texts as before.
  QSettings before(fixture, QSettings::IniFormat);
  // Saving goes through each record's own position. Comparing allKeys() as well as the values
  // catches a key that save() adds or drops, which a comparison of values alone could miss.
  for (const DataObject& c : cameras) CameraStore::save(c.displayPosition(), c);
  QSettings after = fileAsWritten();
  EXPECT_EQ(after.allKeys(), before.allKeys());
  for (const QString& key : before.allKeys()) EXPECT_EQ(after.value(key), before.value(key)) << key.toStdString();
  // Empties both slots again, because a later test counts the cameras of the whole store.
  CameraStore::clear(2);
  CameraStore::clear(3);
}

TEST(CameraStore, EveryFieldRoundTripsAndThePasswordGoesToTheKeyringOnly) {
  StderrCapture log;
  DataObject saved = camera("Front door", kPassword);
  saved.setDisplayPosition(99);  // not consulted: the slot is the position
  CameraStore::save(4, saved);
  DataObject loaded = CameraStore::load(4);
  EXPECT_EQ(loaded.displayPosition(), 4);
  saved.setDisplayPosition(4);
  EXPECT_EQ(loaded, saved);

  QSettings file = fileAsWritten();
  EXPECT_EQ(file.value("NameCam4").toString(), "Front door");
  EXPECT_EQ(file.value("URLCam4").toString(), "192.0.2.44");
  EXPECT_EQ(file.value("PortCam4").toString(), "8080");
  EXPECT_EQ(file.value("UserNameCam4").toString(), "admin, the \"first\"");
  EXPECT_EQ(file.value("MacAddressCam4").toString(), "00:11:22:33:44:55");
  EXPECT_EQ(file.value("ModelNameCam4").toString(), "KELVO:ONYX");
  EXPECT_EQ(file.value("LocNameCam4").toString(), saved.locationName());
  EXPECT_EQ(file.value("ImageNameCam4").toString(), "Onyx");
  EXPECT_EQ(file.value("StreamURLCam4").toString(), saved.streamURL());
  EXPECT_EQ(file.value("SubStreamURLCam4").toString(), saved.subStreamURL());
  EXPECT_EQ(file.value("WallStreamCam4").toString(), "main");
  EXPECT_FALSE(file.contains("PasswordCam4"));
  const QString text = preferencesFileText();
  for (const char* part : {"p@ss", "w/o", "%rd"}) EXPECT_FALSE(text.contains(part)) << text.toStdString();
  EXPECT_EQ(log.text().find("p@ss"), std::string::npos);
  EXPECT_EQ(keyringHolds("PasswordCam4"), kPassword);

  // Outside the store nothing is written and nothing loads.
  CameraStore::save(37, saved);
  CameraStore::save(-1, saved);
  EXPECT_FALSE(fileAsWritten().contains("NameCam37"));
  EXPECT_EQ(CameraStore::load(37).camName(), "");
  CameraStore::clear(4);
}

TEST(CameraStore, ClearLeavesNoKeyOfTheSlotAndLeavesTheNeighboursAlone) {
  // Slot 14 is here because its keys begin like those of slot 1: clearing by the prefix "NameCam1"
  // would also remove "NameCam14". Each slot has a different password, so a mixed-up keyring entry
  // would show.
  for (int slot : {0, 1, 2, 14})
    CameraStore::save(slot, camera(QString("Cam %1").arg(slot), kPassword + QString::number(slot)));
  // These three settings are kept per slot but are not part of the record, and clear() has to
  // remove them too.
  Common::setMovNumForCamIndex(1, 7);
  Common::setFileNameForCamIndex(1, "door");
  Common::setRecordTimeForCamIndex(1, 9);
  // Puts a password in the preferences themselves, where save() does not write one, so clear()
  // must look there as well as in the keyring.
  Common::storeText("PasswordCam1", "left by an old version");
  int written = -1;
  QObject::connect(&CameraStore::events(), &CameraStoreEvents::slotWritten, [&](int slot) { written = slot; });

  CameraStore::clear(1);
  EXPECT_EQ(written, 1);
  const QSettings file = fileAsWritten();
  // The end anchor makes "NameCam1" match and "NameCam14" not.
  const QRegularExpression slotOne(QStringLiteral("Cam1$"));
  for (const QString& key : file.allKeys()) EXPECT_FALSE(slotOne.match(key).hasMatch()) << key.toStdString();
  EXPECT_EQ(keyringHolds("PasswordCam1"), std::nullopt);
  // A cleared slot loads as a blank record that still carries its slot number.
  EXPECT_EQ(CameraStore::load(1), [] { DataObject empty; empty.setDisplayPosition(1); return empty; }());
  for (int slot : {0, 2, 14}) {
    DataObject expected = camera(QString("Cam %1").arg(slot), kPassword + QString::number(slot));
    expected.setDisplayPosition(slot);
    EXPECT_EQ(CameraStore::load(slot), expected) << slot;
    EXPECT_EQ(keyringHolds(QString("PasswordCam%1").arg(slot)), kPassword + QString::number(slot));
  }
  // Slots 0, 2 and 14 remain. The limit of 12 leaves out slot 14, so two are returned.
  EXPECT_EQ(CameraStore::loadCameras().size(), 3);
  EXPECT_EQ(CameraStore::loadCameras(12).size(), 2);
}
