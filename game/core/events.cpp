#include "game/core/events.h"

#include <algorithm>
#include <stdexcept>

namespace Base {

B_CES_Events::B_CES_Events(std::vector<B_CES_Events*>& eventList) { eventList.push_back(this); }

void B_CES_Events::InvokeEvent() {
  if (anyAction_.empty()) return;
  if (raiseDepth_ > 0) {
    // A handler raises this event again: that raise works on a copy of its own.
    std::vector<EventFunction> copy = anyAction_;
    for (auto& f : copy) f();
    return;
  }
  // The raise walks the live list; the first change a handler makes during the raise
  // copies the list as it stood into raising_ first (BeforeChange), and the walk goes on
  // there. So a raise allocates nothing unless its handlers change the subscriptions.
  raiseDepth_ = 1;
  snapshotTaken_ = false;
  struct Reset {
    B_CES_Events& e;
    ~Reset() {
      e.raiseDepth_ = 0;
      e.snapshotTaken_ = false;
    }
  } reset{*this};
  for (std::size_t i = 0;; ++i) {
    const auto& list = snapshotTaken_ ? raising_ : anyAction_;
    if (i >= list.size()) break;
    list[i]();
  }
}

void B_CES_Events::BeforeChange() {
  if (raiseDepth_ > 0 && !snapshotTaken_) {
    raising_.assign(anyAction_.begin(), anyAction_.end());
    snapshotTaken_ = true;
  }
}

void B_CES_Events::AddFunction(const EventFunction& actionToAdd, bool isConstantEvent) {
  for (auto& [f, flag] : subscribed_)
    if (f == actionToAdd) throw std::invalid_argument("An item with the same key has already been added");
  BeforeChange();
  anyAction_.push_back(actionToAdd);
  subscribed_.emplace_back(actionToAdd, isConstantEvent);
}

void B_CES_Events::DeleteFunction(const EventFunction& actionToRemove) {
  auto it = std::find_if(subscribed_.begin(), subscribed_.end(), [&](auto& e) { return e.first == actionToRemove; });
  if (it == subscribed_.end()) return;
  BeforeChange();
  subscribed_.erase(it);
  auto last = std::find(anyAction_.rbegin(), anyAction_.rend(), actionToRemove);
  if (last != anyAction_.rend()) anyAction_.erase(std::next(last).base());
}

void B_CES_Events::DeleteNonConstantFunctions() {
  BeforeChange();
  for (auto& [f, constant] : subscribed_) {
    if (constant) continue;
    auto last = std::find(anyAction_.rbegin(), anyAction_.rend(), f);
    if (last != anyAction_.rend()) anyAction_.erase(std::next(last).base());
  }
  std::vector<std::pair<EventFunction, bool>> kept;
  for (auto& e : subscribed_)
    if (e.second) kept.push_back(e);
  subscribed_ = std::move(kept);
}

}  // namespace Base
