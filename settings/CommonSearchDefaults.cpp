// Defaults the camera search and the help and About windows read: the password filled in for a
// found camera, and the addresses of the maker's web pages.
#include "settings/Common.h"

#include "settings/CredentialStore.h"

namespace gw {

namespace {

// Credential entry of the default camera password; never a preferences key, so the value is
// never written to the preferences file.
const QString kDefaultPasswordKey = QStringLiteral("DefaultCameraPassword");

// The value the default password has until the user sets one. Used only as that default.
const QString kInitialDefaultCameraPassword = QStringLiteral("Lw4nT8qe");

// Build-time defaults of the maker's pages (the reserved ".example" domain, so nothing real is
// reached until an installation sets its own addresses).
#ifndef GRIDWATCH_MAKER_SUPPORT_SITE
#define GRIDWATCH_MAKER_SUPPORT_SITE "http://support.kelvo.example"
#endif
#ifndef GRIDWATCH_MAKER_WEB_SITE
#define GRIDWATCH_MAKER_WEB_SITE "http://www.kelvo.example"
#endif

struct PageEntry {
  const char* key;
  const char* defaultAddress;
};

PageEntry entry(Common::MakerPage page) {
  switch (page) {
    case Common::MakerPage::KnowledgeBase:
      return {"KnowledgeBaseURL", GRIDWATCH_MAKER_SUPPORT_SITE "/index.php?action=kb"};
    case Common::MakerPage::Forum:
      return {"ForumURL", GRIDWATCH_MAKER_WEB_SITE "/forum/"};
    case Common::MakerPage::SupportCentre:
      return {"SupportCentreURL", GRIDWATCH_MAKER_SUPPORT_SITE "/"};
    case Common::MakerPage::Home:
      return {"HomePageURL", GRIDWATCH_MAKER_WEB_SITE "/"};
    case Common::MakerPage::Facebook:
      return {"FacebookURL", "http://www.facebook.example/kelvo"};
    case Common::MakerPage::Twitter:
      return {"TwitterURL", "http://twitter.example/kelvo"};
  }
  return {"HomePageURL", GRIDWATCH_MAKER_WEB_SITE "/"};
}

}  // namespace

QString Common::getDefaultCameraPassword() {
  const std::optional<QString> stored = credentialStore().read(kDefaultPasswordKey);
  return stored && !stored->isEmpty() ? *stored : kInitialDefaultCameraPassword;
}

void Common::setDefaultCameraPassword(const QString& value) {
  if (value.isEmpty())
    credentialStore().remove(kDefaultPasswordKey);
  else
    credentialStore().write(kDefaultPasswordKey, value);
}

QString Common::getMakerPageAddress(MakerPage page) {
  const PageEntry e = entry(page);
  const QString stored = storedText(QString::fromLatin1(e.key));
  return stored.isEmpty() ? QString::fromLatin1(e.defaultAddress) : stored;
}

void Common::setMakerPageAddress(MakerPage page, const QString& value) {
  storeText(QString::fromLatin1(entry(page).key), value);
}

}  // namespace gw
