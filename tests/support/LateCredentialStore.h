#pragma once
// A keyring that has not answered yet, until the test says it has: whoever waits for a
// password (Common::whenPasswordKnown) goes on exactly when the test calls answer().
#include "settings/CredentialStore.h"

#include <QHash>

namespace gw::test {

struct LateCredentialStore : CredentialStore {
  std::optional<QString> read(const QString& key) override {
    if (!answered_) return std::nullopt;
    return entries.value(key);
  }
  bool known(const QString&) const override { return answered_; }
  void write(const QString& key, const QString& value, Kept kept = {}) override {
    entries[key] = value;
    if (kept) kept(false);
  }
  void remove(const QString& key) override { entries.remove(key); }
  void answer() {
    answered_ = true;
    for (const QString& key : entries.keys()) emit answered(key);
  }
  QHash<QString, QString> entries;
  bool answered_ = false;
};

}  // namespace gw::test
