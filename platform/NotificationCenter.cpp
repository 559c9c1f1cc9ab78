/*
 * Delivers named notifications to registered handlers, synchronously on the thread that posts. One
 * mutex guards the entry list and the removed flags. post() copies the matching entries under it
 * and calls handlers outside it, so a handler may itself post, add or remove observers. Entries
 * are shared, which keeps one alive for a delivery under way after it has left the list.
 */
#include "platform/NotificationCenter.h"

namespace gw {

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter center;
  return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const QString& name, QObject* owner,
                                                          Handler handler) {
  Token token;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    token = nextToken_++;
    entries_.push_back(std::make_shared<Entry>(Entry{token, name, owner, std::move(handler)}));
  }
  // An owner's destruction removes its entry by token; without an owner, the entry stays until
  // removeObserver(token) is called.
  if (owner) {
    QObject::connect(owner, &QObject::destroyed, owner,
                     [this, token] { removeObserver(token); }, Qt::DirectConnection);
  }
  return token;
}

void NotificationCenter::markRemoved(const std::function<bool(const Entry&)>& match) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (match(**it)) {
      (*it)->removed = true;  // a delivery in progress holds its own reference and skips it
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void NotificationCenter::removeObserver(Token token) {
  markRemoved([token](const Entry& e) { return e.token == token; });
}

void NotificationCenter::removeObserver(QObject* owner) {
  if (!owner) return;
  markRemoved([owner](const Entry& e) { return e.owner == owner; });
}

void NotificationCenter::removeObserver(QObject* owner, const QString& name) {
  if (!owner) return;
  markRemoved([owner, &name](const Entry& e) { return e.owner == owner && e.name == name; });
}

void NotificationCenter::post(const QString& name, QObject* object, const QVariant& userInfo) {
  // A snapshot in registration order: an observer added by a handler misses this notification.
  std::vector<std::shared_ptr<Entry>> targets;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& e : entries_)
      if (e->name == name) targets.push_back(e);
  }
  const Notification note{name, object, userInfo};
  for (const auto& e : targets) {
    // Read again before each call, so an observer that an earlier handler removed is skipped.
    bool removed;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      removed = e->removed;
    }
    if (!removed) e->handler(note);
  }
}

int NotificationCenter::observerCount(const QString& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const auto& e : entries_)
    if (e->name == name) ++n;
  return n;
}

}  // namespace gw
