#include "engine/core/task.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/log.h"

namespace engine {
namespace detail {

TaskStateBase::~TaskStateBase() {
  // A task that never finished (its World went away mid-wait) takes the coroutines
  // that waited on it along, so nothing leaks and nothing resumes into a dead scene.
  if (!done)
    for (auto h : continuations) h.destroy();
  if (error && !observed) UnhandledErrors::Report("unobserved task error: " + DescribeException(error));
}

void TaskStateBase::Complete() {
  done = true;
  auto waiting = std::move(continuations);
  continuations.clear();
  for (auto h : waiting) h.resume();
}

}  // namespace detail

void Delay::await_suspend(std::coroutine_handle<> h) const {
  World* world = World::Current();
  if (!world) throw std::logic_error("Delay needs a running World");
  world->delays().Add(Time::RealtimeSinceStartup() + static_cast<double>(ms) / 1000.0, h);
}

DelayQueue::~DelayQueue() {
  auto waits = std::move(waits_);
  for (auto& w : waits) w.h.destroy();
}

void DelayQueue::Add(double due, std::coroutine_handle<> h) { waits_.push_back({due, next_++, h}); }

void DelayQueue::ResumeDue(double now) {
  if (waits_.empty()) return;
  std::vector<Wait> due;
  auto split = std::stable_partition(waits_.begin(), waits_.end(), [now](const Wait& w) { return w.due > now + 1e-6; });
  due.assign(split, waits_.end());
  waits_.erase(split, waits_.end());
  std::sort(due.begin(), due.end(),
            [](const Wait& a, const Wait& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (auto& w : due) w.h.resume();
}

}  // namespace engine
