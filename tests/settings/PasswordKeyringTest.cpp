// Camera passwords against a real GNOME keyring (run inside tests/support/with-keyring).
#include "settings/Common.h"
#include "settings/KeychainCredentialStore.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"

using gw::Common;

TEST(PasswordsInKeyring, SlotsAreIndependentAndAFreshStoreReadsThem) {
  StderrCapture log;
  Common::setPasswordForCamIndex(1, "first-secret");
  Common::setPasswordForCamIndex(2, "second-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "first-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "second-secret");
  Common::setPasswordForCamIndex(2, "changed-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "first-secret");

  // A second store (no session cache) finds them in the keyring itself.
  gw::KeychainCredentialStore fresh;
  EXPECT_TRUE(fresh.available());
  EXPECT_EQ(fresh.read("PasswordCam2"), QString("changed-secret"));
  EXPECT_EQ(fresh.read("PasswordCam1"), QString("first-secret"));

  // An empty password deletes the entry.
  Common::setPasswordForCamIndex(1, "");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "");
  gw::KeychainCredentialStore again;
  EXPECT_EQ(again.read("PasswordCam1"), std::nullopt);

  // Never in the clear: not in the preferences file, not in the diagnostic log.
  const QString prefs = preferencesFileText();
  EXPECT_FALSE(prefs.contains("secret")) << prefs.toStdString();
  EXPECT_EQ(log.text().find("secret"), std::string::npos) << log.text();
}

TEST(PasswordsInKeyring, AClearTextPasswordFromAnOlderStoreMovesToTheKeyring) {
  Common::storeText("PasswordCam3", "legacy-pw");
  EXPECT_EQ(Common::getPasswordForCamIndex(3), "legacy-pw");
  EXPECT_TRUE(Common::storedText("PasswordCam3").isNull());
  EXPECT_FALSE(preferencesFileText().contains("legacy-pw"));
  gw::KeychainCredentialStore fresh;
  EXPECT_EQ(fresh.read("PasswordCam3"), QString("legacy-pw"));
  EXPECT_EQ(Common::getPasswordForCamIndex(3), "legacy-pw");
}

TEST(PasswordsInKeyring, DeletingAfterAMigrationDoesNotBringTheOldCopyBack) {
  Common::storeText("PasswordCam4", "old-pw");
  Common::setPasswordForCamIndex(4, "new-pw");
  EXPECT_TRUE(Common::storedText("PasswordCam4").isNull());
  Common::setPasswordForCamIndex(4, "");
  EXPECT_EQ(Common::getPasswordForCamIndex(4), "");
}
