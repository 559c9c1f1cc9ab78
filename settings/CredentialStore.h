#pragma once
// Where camera passwords are kept: one entry per key ("PasswordCam" + n).
//
// Nothing here waits: a read gives what is known now, and answered(key) tells when the store's
// answer for a key has come. Main thread only.
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace gw {

class CredentialStore : public QObject {
  Q_OBJECT
 public:
  // Called once with true when the value has been kept durably, false when it is kept for
  // this session only.
  using Kept = std::function<void(bool kept)>;

  // The entry's value as known now, or no value: no entry, or no answer yet for `key`
  // (known() tells which; the question is asked by this call when nobody has asked it yet).
  virtual std::optional<QString> read(const QString& key) = 0;
  // True once the store has answered for `key`, or has given up waiting for an answer (then
  // the value is this session's own).
  virtual bool known(const QString& key) const = 0;
  // Replaces any earlier entry; at once for this session's reads.
  virtual void write(const QString& key, const QString& value, Kept kept = {}) = 0;
  virtual void remove(const QString& key) = 0;

 signals:
  // known(key) has become true.
  void answered(const QString& key);
};

// Passwords for the running session only; nothing is written anywhere, every key is known.
class MemoryCredentialStore : public CredentialStore {
  Q_OBJECT
 public:
  std::optional<QString> read(const QString& key) override;
  bool known(const QString&) const override { return true; }
  void write(const QString& key, const QString& value, Kept kept = {}) override;
  void remove(const QString& key) override;

 private:
  QHash<QString, QString> entries_;
};

}  // namespace gw
