/*
 * Keeps the entries in a hash that dies with the object, so a write reports false to its callback
 * when one is given.
 */
#include "settings/CredentialStore.h"

namespace gw {

std::optional<QString> MemoryCredentialStore::read(const QString& key) {
  const auto it = entries_.constFind(key);
  if (it == entries_.constEnd()) return std::nullopt;
  return *it;
}

void MemoryCredentialStore::write(const QString& key, const QString& value, Kept kept) {
  entries_.insert(key, value);
  if (kept) kept(false);
}

void MemoryCredentialStore::remove(const QString& key) { entries_.remove(key); }

}  // namespace gw
