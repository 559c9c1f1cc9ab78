#pragma once
// Process-wide named notifications, delivered synchronously: post() calls every observer
// registered for the name, in registration order, in the posting thread, before it returns.
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace gw {

struct Notification {
  QString name;
  QObject* object = nullptr;  // the sender object, or null
  QVariant userInfo;          // what the notice carries, e.g. the path of a file not written
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;
  using Token = quint64;

  static NotificationCenter& defaultCenter();

  // Registers handler for name. When owner is given, the registration ends by itself when the
  // owner is destroyed, and removeObserver(owner) ends all of the owner's registrations.
  Token addObserver(const QString& name, QObject* owner, Handler handler);
  void removeObserver(Token token);
  void removeObserver(QObject* owner);
  void removeObserver(QObject* owner, const QString& name);

  // An observer removed while a post is being delivered is not called after its removal;
  // one added during delivery is first called by the next post.
  void post(const QString& name, QObject* object = nullptr, const QVariant& userInfo = {});

  int observerCount(const QString& name) const;

 private:
  struct Entry {
    Token token;
    QString name;
    QObject* owner;
    Handler handler;
    bool removed = false;
  };
  void markRemoved(const std::function<bool(const Entry&)>& match);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Entry>> entries_;
  Token nextToken_ = 1;
};

}  // namespace gw
