// Camera passwords against a real GNOME keyring (run inside tests/support/with-keyring). The
// keyring answers asynchronously: nothing here blocks, the tests wait on the event loop.
#include "settings/Common.h"
#include "settings/KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include <QTest>

#include "SettingsTestSupport.h"

using gw::Common;

namespace {

// The keyring's answer for `key` as a store of its own (no session cache) reads it.
std::optional<QString> keyringHolds(const QString& key) {
  gw::KeychainCredentialStore fresh;
  (void)fresh.read(key);
  EXPECT_TRUE(QTest::qWaitFor([&] { return fresh.known(key); }, 15000)) << key.toStdString();
  EXPECT_TRUE(fresh.available());
  return fresh.read(key);
}

}  // namespace

TEST(PasswordsInKeyring, SlotsAreIndependentAndAFreshStoreReadsThem) {
  StderrCapture log;
  Common::setPasswordForCamIndex(1, "first-secret");
  Common::setPasswordForCamIndex(2, "second-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "first-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "second-secret");
  Common::setPasswordForCamIndex(2, "changed-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "first-secret");

  EXPECT_EQ(keyringHolds("PasswordCam2"), QString("changed-secret"));
  EXPECT_EQ(keyringHolds("PasswordCam1"), QString("first-secret"));

  // An empty password deletes the entry.
  Common::setPasswordForCamIndex(1, "");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "");
  EXPECT_EQ(keyringHolds("PasswordCam1"), std::nullopt);

  // Never in the clear: not in the preferences file, not in the diagnostic log.
  const QString prefs = preferencesFileText();
  EXPECT_FALSE(prefs.contains("secret")) << prefs.toStdString();
  EXPECT_EQ(log.text().find("secret"), std::string::npos) << log.text();
}

TEST(PasswordsInKeyring, AClearTextPasswordLeavesThePreferencesOnlyOnceTheKeyringKeptIt) {
  Common::storeText("PasswordCam3", "legacy-pw");
  EXPECT_EQ(Common::getPasswordForCamIndex(3), "legacy-pw") << "at once, before the keyring answers";
  EXPECT_EQ(Common::storedText("PasswordCam3"), "legacy-pw");
  ASSERT_TRUE(QTest::qWaitFor([] { return Common::storedText("PasswordCam3").isNull(); }, 15000));
  EXPECT_FALSE(preferencesFileText().contains("legacy-pw"));
  EXPECT_EQ(keyringHolds("PasswordCam3"), QString("legacy-pw"));
  EXPECT_EQ(Common::getPasswordForCamIndex(3), "legacy-pw");
}

// An older version kept the stream address as typed, credentials and all: read, its user name
// goes to the slot's field and its password (percent-decoded) to the keyring; the address leaves
// the file without them once the keyring has kept it, also when the camera list writes the
// address back as read meanwhile.
TEST(PasswordsInKeyring, CredentialsInAnOlderStreamAddressMoveToTheKeyringAndLeaveTheFile) {
  const QString bare = "rtsp://127.0.0.1:8554/frontdoor";
  Common::storeText("StreamURLCam8", "rtsp://j%20oe:p%40ss%2Fx@127.0.0.1:8554/frontdoor");
  EXPECT_EQ(Common::getStreamURLForCamIndex(8), bare);
  EXPECT_EQ(Common::getUserNameForCamIndex(8), "j oe");
  EXPECT_EQ(Common::getPasswordForCamIndex(8), "p@ss/x");
  Common::setStreamURLForCamIndex(8, bare);  // the start-up write-back
  ASSERT_TRUE(QTest::qWaitFor([&] { return Common::storedText("StreamURLCam8") == bare; }, 15000));
  const QString prefs = preferencesFileText();
  EXPECT_FALSE(prefs.contains("p%40ss") || prefs.contains("p@ss")) << prefs.toStdString();
  EXPECT_EQ(keyringHolds("PasswordCam8"), QString("p@ss/x"));
  // Typed into an address later, they are taken out at once.
  Common::setSubStreamURLForCamIndex(8, "rtsp://joe:new@127.0.0.1:8554/sub");
  EXPECT_EQ(Common::storedText("SubStreamURLCam8"), "rtsp://127.0.0.1:8554/sub");
  EXPECT_EQ(Common::getUserNameForCamIndex(8), "joe");
  EXPECT_EQ(keyringHolds("PasswordCam8"), QString("new"));
}

TEST(PasswordsInKeyring, DeletingAfterAMigrationDoesNotBringTheOldCopyBack) {
  Common::storeText("PasswordCam4", "old-pw");
  Common::setPasswordForCamIndex(4, "new-pw");
  EXPECT_TRUE(Common::storedText("PasswordCam4").isNull());
  Common::setPasswordForCamIndex(4, "");
  EXPECT_EQ(Common::getPasswordForCamIndex(4), "");
  EXPECT_EQ(keyringHolds("PasswordCam4"), std::nullopt);
}

// The camera list reads every slot at start-up and writes it back at once, before the keyring
// can have answered: that write-back must not delete or replace what the keyring holds.
TEST(PasswordsInKeyring, AWriteBackBeforeTheAnswerChangesNothingAndTheAnswerComesLater) {
  {
    gw::KeychainCredentialStore other;  // another run of the program stored it
    bool kept = false;
    other.write("PasswordCam5", "kept-secret", [&](bool ok) { kept = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return kept; }, 15000));
  }
  EXPECT_FALSE(Common::isPasswordKnown(5));
  EXPECT_EQ(Common::getPasswordForCamIndex(5), "");
  Common::setPasswordForCamIndex(5, "");
  bool called = false;
  QObject context;
  Common::whenPasswordKnown(5, &context, [&] { called = true; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return called; }, 15000));
  EXPECT_EQ(Common::getPasswordForCamIndex(5), "kept-secret");
  EXPECT_EQ(keyringHolds("PasswordCam5"), QString("kept-secret"));
  // Once answered, a write is a change like any other.
  Common::setPasswordForCamIndex(5, "");
  EXPECT_EQ(keyringHolds("PasswordCam5"), std::nullopt);
}
