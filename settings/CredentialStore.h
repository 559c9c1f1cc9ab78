#pragma once
// Where camera passwords are kept: one entry per key ("PasswordCam" + n).
#include <QHash>
#include <QString>

#include <optional>

namespace gw {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The entry's value, or no value when there is no entry.
  virtual std::optional<QString> read(const QString& key) = 0;
  // Replaces any earlier entry. Returns false when the value could not be kept durably
  // (it is then kept for this session only).
  virtual bool write(const QString& key, const QString& value) = 0;
  virtual void remove(const QString& key) = 0;
};

// Passwords for the running session only; nothing is written anywhere.
class MemoryCredentialStore : public CredentialStore {
 public:
  std::optional<QString> read(const QString& key) override;
  bool write(const QString& key, const QString& value) override;
  void remove(const QString& key) override;

 private:
  QHash<QString, QString> entries_;
};

}  // namespace gw
