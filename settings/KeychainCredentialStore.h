#pragma once
// Camera passwords in the desktop keyring (Secret Service, through QtKeychain).
//
// When no keyring answers, the store says so once (a diagnostic line and the
// CredentialStoreUnavailable notification) and from then on keeps passwords in memory for the
// running session: a password is never written in the clear.
#include "settings/CredentialStore.h"

namespace gw {

class KeychainCredentialStore : public CredentialStore {
 public:
  explicit KeychainCredentialStore(QString service = QStringLiteral("gridwatch"));

  std::optional<QString> read(const QString& key) override;
  bool write(const QString& key, const QString& value) override;
  void remove(const QString& key) override;

  bool available() const { return !unavailable_; }

 private:
  enum class Outcome { Done, NotFound, Unavailable };
  void markUnavailable(const QString& why);

  QString service_;
  bool unavailable_ = false;
  MemoryCredentialStore session_;  // also a cache: the keyring is asked once per key
  QHash<QString, bool> known_;     // key -> the cache holds the keyring's answer
};

}  // namespace gw
