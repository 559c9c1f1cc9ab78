// With no session bus, no credential store answers: passwords live for the session only,
// the user is told once, and nothing is written in the clear.
#include "platform/NotificationCenter.h"
#include "settings/Common.h"

#include <gtest/gtest.h>

#include "SettingsTestSupport.h"

using gw::Common;

TEST(PasswordsWithoutKeyring, KeptInMemoryToldOnceNeverWritten) {
  int told = 0;
  gw::NotificationCenter::defaultCenter().addObserver(
      gw::CredentialStoreUnavailableNotification, nullptr, [&](const gw::Notification&) { ++told; });
  StderrCapture log;
  Common::setPasswordForCamIndex(1, "mem-secret");
  Common::setPasswordForCamIndex(2, "other-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "mem-secret");
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "other-secret");
  Common::setPasswordForCamIndex(2, "");
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "");
  EXPECT_EQ(told, 1);
  EXPECT_FALSE(preferencesFileText().contains("secret"));
  EXPECT_EQ(log.text().find("secret"), std::string::npos);
  EXPECT_NE(log.text().find("session only"), std::string::npos) << log.text();
}

TEST(PasswordsWithoutKeyring, AnOlderClearTextCopyStaysWhereItWasUntilTheKeyringCanTakeIt) {
  Common::storeText("PasswordCam3", "legacy-pw");
  EXPECT_EQ(Common::getPasswordForCamIndex(3), "legacy-pw");
  EXPECT_EQ(Common::storedText("PasswordCam3"), "legacy-pw");
}
