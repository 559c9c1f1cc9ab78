#include "platform/NotificationCenter.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

using gw::Notification;
using gw::NotificationCenter;

TEST(NotificationCenter, DeliversInRegistrationOrderBeforePostReturns) {
  NotificationCenter center;
  std::vector<int> calls;
  center.addObserver("a", nullptr, [&](const Notification&) { calls.push_back(1); });
  center.addObserver("b", nullptr, [&](const Notification&) { calls.push_back(99); });
  center.addObserver("a", nullptr, [&](const Notification& n) {
    calls.push_back(2);
    EXPECT_EQ(n.name, "a");
    EXPECT_EQ(n.userInfo.toInt(), 7);
  });
  center.post("a", nullptr, 7);
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
}

TEST(NotificationCenter, RemovalDuringDeliveryStopsLaterObserversAndAddsWaitForNextPost) {
  NotificationCenter center;
  std::vector<int> calls;
  NotificationCenter::Token second = 0;
  center.addObserver("n", nullptr, [&](const Notification&) {
    calls.push_back(1);
    center.removeObserver(second);
    center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back(3); });
  });
  second = center.addObserver("n", nullptr, [&](const Notification&) { calls.push_back(2); });
  center.post("n");
  EXPECT_EQ(calls, (std::vector<int>{1}));
  center.post("n");
  EXPECT_EQ(calls, (std::vector<int>{1, 1, 3}));
}

TEST(NotificationCenter, AnObserverRemovingItselfAndOwnerDestructionEndRegistrations) {
  NotificationCenter center;
  int calls = 0;
  NotificationCenter::Token self = 0;
  self = center.addObserver("n", nullptr, [&](const Notification&) {
    ++calls;
    center.removeObserver(self);
  });
  auto owner = std::make_unique<QObject>();
  center.addObserver("n", owner.get(), [&](const Notification&) { calls += 10; });
  center.addObserver("m", owner.get(), [&](const Notification&) { calls += 100; });
  center.post("n");
  EXPECT_EQ(calls, 11);
  center.removeObserver(owner.get(), "n");
  center.post("n");
  center.post("m");
  EXPECT_EQ(calls, 111);
  owner.reset();
  center.post("m");
  EXPECT_EQ(calls, 111);
  EXPECT_EQ(center.observerCount("m"), 0);
}
