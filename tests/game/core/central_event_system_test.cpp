/*
 * Pins down how the central event system raises events: in subscription order, from the list as it
 * stood when the raise began, and with non-constant handlers dropped when a level is disabled.
 * Handlers write their names to a shared log, which the tests compare with the order expected.
 * SetUp clears the log and straps the system again, which replaces the subscriptions an earlier
 * test left behind.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "game/core/central_event_system.h"

using namespace Base;

namespace {
std::vector<std::string> g_log;

struct Handler {
  std::string name;
  void Call() { g_log.push_back(name); }
};

struct CentralEventSystemTest : ::testing::Test {
  void SetUp() override {
    g_log.clear();
    (void)B_CES_CentralEventSystem::CentralEventSystemStrapping();
  }
};

// Functions bound to the same method and target compare equal, so F(h) made anew can remove or
// duplicate an earlier F(h).
EventFunction F(Handler& h) { return EventFunction::Bind<&Handler::Call>(h); }
}  // namespace

TEST_F(CentralEventSystemTest, StrappingBuildsSeventeenEventsInOrder_WithDeactiveEventsFirstOnLevelDisable) {
  using C = B_CES_CentralEventSystem;
  auto& list = C::EventsList();
  const std::vector<B_CES_Events*> expected = {
      C::OnGameStateChange, C::OnBeforeLevelLoaded, C::OnAfterLevelLoaded, C::OnLevelActivation,
      C::BTN_OnStartPressed, C::BTN_OnPausePressed, C::BTN_OnMenuPressed, C::BTN_OnRestartPressed,
      C::OnBeforeLevelEnd, C::OnBeforeLevelDisableNegative, C::OnBeforeLevelDisablePositive,
      C::OnAfterLevelDisableNegative, C::OnAfterLevelDisablePositive, C::OnAfterLevelEnd, C::OnLevelDisable,
      C::BTN_OnEndGamePressed, C::OnAfterAwake};
  EXPECT_EQ(list, expected);
  EXPECT_EQ(list.back(), C::OnAfterAwake);
  // DeactiveEvents is itself constant; otherwise the first level disable would remove it and later
  // ones would drop nothing.
  ASSERT_EQ(C::OnLevelDisable->SubscribedFunctions().size(), 1u);
  EXPECT_TRUE(C::OnLevelDisable->SubscribedFunctions()[0].second);
}

TEST_F(CentralEventSystemTest, RaiseWithoutSubscribers_DoesNothing_HandlersRunInSubscriptionOrder) {
  auto* e = B_CES_CentralEventSystem::OnGameStateChange;
  e->InvokeEvent();
  Handler a{"a"}, b{"b"}, c{"c"};
  // The constant flag, the second argument, does not affect the order: b, a, c run as added.
  e->AddFunction(F(b), true);
  e->AddFunction(F(a), false);
  e->AddFunction(F(c), true);
  e->InvokeEvent();
  EXPECT_EQ(g_log, (std::vector<std::string>{"b", "a", "c"}));
}

TEST_F(CentralEventSystemTest, ChangesDuringARaise_TakeEffectFromTheNextRaise) {
  auto* e = B_CES_CentralEventSystem::OnAfterLevelLoaded;
  // Static because a member of the local struct Adder cannot name the test's automatic variables.
  static Handler late{"late"}, first{"first"}, second{"second"};
  struct Adder {
    B_CES_Events* e;
    void Call() {
      g_log.push_back("adder");
      e->AddFunction(F(late), false);
      e->DeleteFunction(F(second));
    }
  } adder{e};
  e->AddFunction(F(first), true);
  e->AddFunction(EventFunction::Bind<&Adder::Call>(adder), true);
  e->AddFunction(F(second), true);
  // The raise runs the handlers it started with: late is added too late for it, and second still
  // runs although adder has just removed it.
  e->InvokeEvent();
  EXPECT_EQ(g_log, (std::vector<std::string>{"first", "adder", "second"}));
  g_log.clear();
  e->DeleteFunction(EventFunction::Bind<&Adder::Call>(adder));
  e->InvokeEvent();
  EXPECT_EQ(g_log, (std::vector<std::string>{"first", "late"}));
}

TEST_F(CentralEventSystemTest, LevelDisable_KeepsExactlyTheConstantSubscriptionsInOrder_AndFinishesItsOwnRaise) {
  using C = B_CES_CentralEventSystem;
  Handler k1{"k1"}, n1{"n1"}, k2{"k2"}, n2{"n2"}, after{"after"}, afterConst{"afterConst"};
  auto* e = C::OnAfterLevelLoaded;
  e->AddFunction(F(n1), false);
  e->AddFunction(F(k1), true);
  e->AddFunction(F(n2), false);
  e->AddFunction(F(k2), true);
  Handler only{"only"};
  C::OnLevelActivation->AddFunction(F(only), false);
  C::OnLevelDisable->AddFunction(F(after), false);
  C::OnLevelDisable->AddFunction(F(afterConst), true);

  // Runs DeactiveEvents first, which drops the handlers added with false, n1 and n2 among them.
  C::OnLevelDisable->InvokeEvent();
  // The handlers after DeactiveEvents still ran in that raise, the dropped one included.
  EXPECT_EQ(g_log, (std::vector<std::string>{"after", "afterConst"}));
  g_log.clear();

  e->InvokeEvent();
  EXPECT_EQ(g_log, (std::vector<std::string>{"k1", "k2"}));
  ASSERT_EQ(e->SubscribedFunctions().size(), 2u);
  EXPECT_TRUE(e->SubscribedFunctions()[0].first == F(k1));
  // A dropped handler must leave both the callable action and the list that carries the constant
  // flags.
  EXPECT_TRUE(C::OnLevelActivation->AnyAction().empty());
  EXPECT_TRUE(C::OnLevelActivation->SubscribedFunctions().empty());
  EXPECT_EQ(C::OnLevelDisable->SubscribedFunctions().size(), 2u);  // DeactiveEvents, afterConst
}

TEST_F(CentralEventSystemTest, DuplicateSubscription_Fails_UnknownRemoval_IsIgnored) {
  auto* e = B_CES_CentralEventSystem::BTN_OnStartPressed;
  Handler a{"a"}, b{"b"};
  e->AddFunction(F(a), false);
  // The flag is not part of a function's identity, so a second add with true is still a duplicate,
  // and the counts below show that the refused add left nothing behind.
  EXPECT_THROW(e->AddFunction(F(a), true), std::invalid_argument);
  e->DeleteFunction(F(b));
  EXPECT_EQ(e->AnyAction().size(), 1u);
  EXPECT_EQ(e->SubscribedFunctions().size(), 1u);
  // Same method on another target is another function.
  e->AddFunction(F(b), false);
  EXPECT_EQ(e->AnyAction().size(), 2u);
}

TEST_F(CentralEventSystemTest, AFailingHandler_EndsTheRaise_AndReachesTheRaiser) {
  auto* e = B_CES_CentralEventSystem::OnBeforeLevelLoaded;
  struct Bad {
    void Call() { throw std::runtime_error("handler failed"); }
  } bad;
  Handler a{"a"}, c{"c"};
  e->AddFunction(F(a), true);
  e->AddFunction(EventFunction::Bind<&Bad::Call>(bad), true);
  e->AddFunction(F(c), true);
  EXPECT_THROW(e->InvokeEvent(), std::runtime_error);
  // a had run before the throw, and c is not reached.
  EXPECT_EQ(g_log, (std::vector<std::string>{"a"}));
  g_log.clear();
  e->DeleteFunction(EventFunction::Bind<&Bad::Call>(bad));
  e->InvokeEvent();  // the event is usable after a failed raise
  EXPECT_EQ(g_log, (std::vector<std::string>{"a", "c"}));
}

// Needs no strapping, since it hands Get a null event directly.
TEST(CentralEventSystemBeforeStrapping, UsingAMissingEvent_FailsWithAMissingObjectError) {
  EXPECT_THROW(B_CES_CentralEventSystem::Get(nullptr), std::logic_error);
}
