// With no session bus, no credential store answers: passwords live for the session only,
// the user is told once, nothing is written in the clear, and nothing waits.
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
  EXPECT_NE(log.text().find("no session bus"), std::string::npos) << log.text();
  // Known at once: whoever waits for a password goes on without waiting.
  EXPECT_TRUE(Common::isPasswordKnown(7));
  bool called = false;
  Common::whenPasswordKnown(7, nullptr, [&] { called = true; });
  EXPECT_TRUE(called);
}

// The start-up write-back (the camera list writes every slot back as it read it) must not
// remove the only copy either.
TEST(PasswordsWithoutKeyring, AnOlderClearTextCopyStaysWhereItWasUntilAKeyringKeepsIt) {
  Common::storeText("PasswordCam3", "legacy-pw");
  EXPECT_EQ(Common::getPasswordForCamIndex(3), "legacy-pw");
  Common::setPasswordForCamIndex(3, "legacy-pw");
  EXPECT_EQ(Common::storedText("PasswordCam3"), "legacy-pw");
  EXPECT_TRUE(preferencesFileText().contains("PasswordCam3=legacy-pw"));
  EXPECT_EQ(Common::getPasswordForCamIndex(3), "legacy-pw");
}

// ... nor of a password inside an older stream address: the address keeps it in the file.
TEST(PasswordsWithoutKeyring, CredentialsInAnOlderStreamAddressStayInTheFileUntilAKeyringKeepsThem) {
  const QString stored = "rtsp://joe:legacy@127.0.0.1:8554/frontdoor";
  Common::storeText("StreamURLCam4", stored);
  EXPECT_EQ(Common::getStreamURLForCamIndex(4), "rtsp://127.0.0.1:8554/frontdoor");
  EXPECT_EQ(Common::getPasswordForCamIndex(4), "legacy");
  Common::setStreamURLForCamIndex(4, "rtsp://127.0.0.1:8554/frontdoor");  // the start-up write-back
  EXPECT_EQ(Common::storedText("StreamURLCam4"), stored);
}
