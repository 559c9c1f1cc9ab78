// A keyring that takes every request and answers none (a hung daemon, an unlock prompt nobody
// sees; run inside tests/support/with-silent-keyring): nothing waits for it on the main thread,
// and whoever waits for a password goes on after the bound with the session's own, the user
// told once.
#include "platform/NotificationCenter.h"
#include "settings/Common.h"
#include "settings/KeychainCredentialStore.h"
#include "settings/StreamAddress.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using gw::Common;

TEST(PasswordsWithASilentKeyring, NothingWaitsAndWaitersGoOnAfterTheBound) {
  int told = 0;
  gw::NotificationCenter::defaultCenter().addObserver(
      gw::CredentialStoreUnavailableNotification, nullptr, [&](const gw::Notification&) { ++told; });
  Common::setUserNameForCamIndex(1, "admin");
  Common::storeText("PasswordCam1", "legacy-pw");

  // The main thread's timer keeps ticking while the keyring says nothing.
  QElapsedTimer sinceTick;
  sinceTick.start();
  qint64 longestGap = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] {
    longestGap = std::max(longestGap, sinceTick.restart());
  });
  tick.start(10);

  QElapsedTimer asked;
  asked.start();
  EXPECT_EQ(Common::getPasswordForCamIndex(1), "legacy-pw") << "at once, from the old copy";
  EXPECT_FALSE(Common::isPasswordKnown(1));
  Common::setPasswordForCamIndex(1, "legacy-pw");  // the start-up write-back
  std::optional<gw::StreamAddress> address;
  QObject context;
  gw::whenStreamAddressKnown(1, &context, [&](const gw::StreamAddress& a) { address = a; });
  EXPECT_FALSE(address);
  ASSERT_TRUE(QTest::qWaitFor([&] { return address.has_value(); }, gw::KeychainCredentialStore::kAnswerBoundMs + 5000));
  EXPECT_GE(asked.elapsed(), gw::KeychainCredentialStore::kAnswerBoundMs - 500);
  EXPECT_EQ(address->password, "legacy-pw");
  EXPECT_EQ(told, 1);
  EXPECT_LT(longestGap, 1000);
  // Nothing confirmed keeping it: the only copy stays.
  EXPECT_EQ(Common::storedText("PasswordCam1"), "legacy-pw");
  // From now on the session's own passwords, at once.
  Common::setPasswordForCamIndex(2, "typed-pw");
  EXPECT_TRUE(Common::isPasswordKnown(2));
  EXPECT_EQ(Common::getPasswordForCamIndex(2), "typed-pw");
  EXPECT_EQ(told, 1);
}
