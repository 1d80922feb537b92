#pragma once
#include <utility>
#include <vector>

#include "game/core/event_function.h"

namespace Base {

// One named event without arguments. Each subscribed function carries a flag:
// constant subscriptions last for the run, non-constant ones are dropped whenever the
// level object goes away (DeleteNonConstantFunctions).
class B_CES_Events {
 public:
  // Creates an empty event and appends it to `eventList`.
  explicit B_CES_Events(std::vector<B_CES_Events*>& eventList);

  // Calls the subscribers in subscription order. The list that is called is the one that
  // stood when the raise began; an exception from a handler ends the raise and reaches
  // the caller.
  void InvokeEvent();
  // Throws std::invalid_argument (a duplicate key) when the function is already subscribed.
  void AddFunction(const EventFunction& actionToAdd, bool isConstantEvent);
  // Removes the function's last occurrence; does nothing when it is not subscribed.
  void DeleteFunction(const EventFunction& actionToRemove);
  void DeleteNonConstantFunctions();

  // The invocation list and the table, for raisers and tests.
  const std::vector<EventFunction>& AnyAction() const { return anyAction_; }
  const std::vector<std::pair<EventFunction, bool>>& SubscribedFunctions() const { return subscribed_; }
  bool HasSubscribers() const { return !anyAction_.empty(); }

 private:
  std::vector<EventFunction> anyAction_;
  std::vector<std::pair<EventFunction, bool>> subscribed_;  // in insertion order
  void BeforeChange();

  std::vector<EventFunction> raising_;  // the list as it stood, once a raise changed it
  int raiseDepth_ = 0;
  bool snapshotTaken_ = false;
};

}  // namespace Base
