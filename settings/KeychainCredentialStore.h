#pragma once
// Camera passwords in the desktop keyring (Secret Service, through QtKeychain), without ever
// waiting for it: every keyring request runs as an asynchronous job, reads give what is known
// now, and answered(key) follows each answer.
//
// When no keyring answers (no session bus at all, no Secret Service on the bus, or no answer
// within kAnswerBoundMs), the store writes a diagnostic line and from then on keeps passwords in
// memory for the running session: a password is never written in the clear. Every question
// still waiting is then answered from memory, so nothing waits longer than the bound. The user
// is told once (the CredentialStoreUnavailable notification) when it matters: the first
// password that cannot be kept, or the first question that found no answer in time.
//
// Main thread only. Fields: all owned by the main thread; jobs report there.
#include "settings/CredentialStore.h"

#include <QSet>

namespace gw {

class KeychainCredentialStore : public CredentialStore {
  Q_OBJECT
 public:
  static constexpr int kAnswerBoundMs = 10'000;

  explicit KeychainCredentialStore(QString service = QStringLiteral("gridwatch"));

  std::optional<QString> read(const QString& key) override;
  bool known(const QString& key) const override;
  void write(const QString& key, const QString& value, Kept kept = {}) override;
  void remove(const QString& key) override;

  bool available() const { return !unavailable_; }

 private:
  bool usable();  // false once no keyring answers (checks for a session bus at first use)
  void ask(const QString& key);
  void markKnown(const QString& key);
  void markUnavailable(const QString& why);
  void tellOnce();

  QString service_;
  bool busChecked_ = false;
  bool unavailable_ = false;
  bool told_ = false;
  QHash<QString, QString> values_;  // this session's view of every known entry
  QSet<QString> known_;             // answered, written, removed, or given up on
  QSet<QString> durable_;           // the keyring holds exactly what values_ says
  QSet<QString> local_;             // written or removed in this session: a late read is stale
  QSet<QString> asking_;            // a read job is out
};

}  // namespace gw
