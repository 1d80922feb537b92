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
  // A stable split by hand: std::stable_partition takes a heap buffer on every call.
  std::vector<Wait> due;
  due.swap(spare_);
  due.clear();
  std::size_t kept = 0;
  for (const Wait& w : waits_) {
    if (w.due > now + 1e-6)
      waits_[kept++] = w;
    else
      due.push_back(w);
  }
  waits_.resize(kept);
  if (due.empty()) {
    spare_.swap(due);
    return;
  }
  std::sort(due.begin(), due.end(),
            [](const Wait& a, const Wait& b) { return a.due != b.due ? a.due < b.due : a.order < b.order; });
  for (auto& w : due) w.h.resume();
  // A wait resumed above may have run this queue again and kept its own buffer.
  if (spare_.capacity() < due.capacity()) spare_.swap(due);
}

}  // namespace engine
