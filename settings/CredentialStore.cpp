#include "settings/CredentialStore.h"

namespace gw {

std::optional<QString> MemoryCredentialStore::read(const QString& key) {
  const auto it = entries_.constFind(key);
  if (it == entries_.constEnd()) return std::nullopt;
  return *it;
}

bool MemoryCredentialStore::write(const QString& key, const QString& value) {
  entries_.insert(key, value);
  return false;
}

void MemoryCredentialStore::remove(const QString& key) { entries_.remove(key); }

}  // namespace gw
