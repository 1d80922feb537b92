/*
 * Checks in what order an Event calls its subscribers and which of them remain after a removal, a
 * change made during a call, or the destruction of a target. Handlers bound to component methods
 * and plain callables share one list. A bound handler is removed by binding the same method and
 * object again, a callable by the number Add returned for it.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/world.h"

using engine::Event;

namespace {
struct Listener : engine::Component {
  std::vector<int> seen;
  Event<int>* action = nullptr;
  void OnValue(int v) { seen.push_back(v); }
  // Unsubscribes while the event is still calling it, so the list changes in the middle of Invoke.
  // The action pointer must be set before the first call.
  void OnValueThenLeave(int v) {
    seen.push_back(v);
    action->Remove(Event<int>::Bind<&Listener::OnValueThenLeave>(*this));
  }
};
}  // namespace

TEST(Event, SubscribersAreCalledInOrder_AndRemovedByTheSameBinding) {
  engine::World world;
  auto& a = world.CreateObject("a").AddComponent<Listener>();
  auto& b = world.CreateObject("b").AddComponent<Listener>();
  Event<int> action;
  action.Invoke(1);  // no subscribers: nothing happens

  action.Add(Event<int>::Bind<&Listener::OnValue>(a));
  action.Add(Event<int>::Bind<&Listener::OnValue>(b));
  action.Add(Event<int>::Bind<&Listener::OnValue>(a));
  action.Invoke(2);
  EXPECT_EQ(a.seen, (std::vector<int>{2, 2}));
  EXPECT_EQ(b.seen, (std::vector<int>{2}));

  // Two equal bindings of a are subscribed, and one Remove takes out just one: the count goes from
  // 3 to 2 and a hears the 3 once.
  EXPECT_TRUE(action.Remove(Event<int>::Bind<&Listener::OnValue>(a)));
  EXPECT_EQ(action.SubscriberCount(), 2u);
  EXPECT_FALSE(action.Remove(Event<int>::Bind<&Listener::OnValueThenLeave>(b)));  // another method
  action.Invoke(3);
  EXPECT_EQ(a.seen, (std::vector<int>{2, 2, 3}));
}

TEST(Event, DestroyedTargetsAreSkipped_AndChangesDuringACallTakeEffectNextTime) {
  engine::World world;
  auto& a = world.CreateObject("a").AddComponent<Listener>();
  auto& b = world.CreateObject("b").AddComponent<Listener>();
  Event<int> action;
  a.action = &action;
  action.Add(Event<int>::Bind<&Listener::OnValueThenLeave>(a));
  action.Add(Event<int>::Bind<&Listener::OnValue>(b));
  action.Invoke(1);
  action.Invoke(2);
  EXPECT_EQ(a.seen, (std::vector<int>{1}));
  EXPECT_EQ(b.seen, (std::vector<int>{1, 2}));

  world.Destroy(b.gameObject());
  world.Tick(0.02f);
  action.Invoke(3);  // must not touch the destroyed listener
  // a left during the first call, so the entry counted here is b's: a destroyed target is skipped,
  // not removed.
  EXPECT_EQ(action.SubscriberCount(), 1u);
}

TEST(Event, BoundHandlersAndCallables_MixInOrder_AndEachLeavesByItsOwnKey) {
  engine::World world;
  auto& a = world.CreateObject("a").AddComponent<Listener>();
  Event<int> event;
  std::vector<int> heard;
  event.Add(Event<int>::Bind<&Listener::OnValue>(a));
  const std::size_t first = event.Add([&](int v) { heard.push_back(v); });
  const std::size_t second = event.Add([&](int v) { heard.push_back(10 * v); });
  EXPECT_EQ(event.Add(std::function<void(int)>()), 0u) << "an empty callable is not subscribed";
  EXPECT_NE(first, second);
  event.Invoke(1);
  EXPECT_EQ(heard, (std::vector<int>{1, 10}));

  // Zero is what Add returned for the empty callable, so it must never match a real subscription.
  EXPECT_FALSE(event.Remove(std::size_t{0}));
  EXPECT_TRUE(event.Remove(first));
  EXPECT_FALSE(event.Remove(first)) << "gone once";
  EXPECT_FALSE(event.Contains(Event<int>::Handler())) << "a callable is not a default handler";
  EXPECT_TRUE(event.Remove(Event<int>::Bind<&Listener::OnValue>(a)));
  event.Invoke(2);
  // Only the second callable is left, and it adds 10 * 2 = 20.
  EXPECT_EQ(heard, (std::vector<int>{1, 10, 20}));
  EXPECT_EQ(a.seen, (std::vector<int>{1}));
  event.Clear();
  EXPECT_FALSE(event.HasSubscribers());
}
