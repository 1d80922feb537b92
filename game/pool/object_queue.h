#pragma once
#include <cstddef>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace Base {

// The first-in first-out queue of one pool's clones. A ring over a vector, so taking the
// oldest clone and putting it back at the end moves nothing and allocates nothing.
class ObjectQueue {
 public:
  void Enqueue(engine::Ref<engine::SceneObject> clone) {
    if (count_ == ring_.size()) Grow();
    ring_[(head_ + count_) % ring_.size()] = std::move(clone);
    ++count_;
  }
  // The oldest clone; an empty Ref when the queue is empty.
  engine::Ref<engine::SceneObject> Dequeue() {
    if (count_ == 0) return {};
    engine::Ref<engine::SceneObject> out = std::move(ring_[head_]);
    ring_[head_].reset();
    head_ = (head_ + 1) % ring_.size();
    --count_;
    return out;
  }
  const engine::Ref<engine::SceneObject>& Peek() const { return ring_[head_]; }
  // The clone `i` places from the front.
  const engine::Ref<engine::SceneObject>& At(std::size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
  std::size_t Count() const { return count_; }
  bool empty() const { return count_ == 0; }

 private:
  void Grow() {
    std::vector<engine::Ref<engine::SceneObject>> bigger;
    bigger.reserve(ring_.empty() ? 4 : ring_.size() * 2);
    for (std::size_t i = 0; i < count_; ++i) bigger.push_back(std::move(ring_[(head_ + i) % ring_.size()]));
    bigger.resize(bigger.capacity());
    ring_ = std::move(bigger);
    head_ = 0;
  }

  std::vector<engine::Ref<engine::SceneObject>> ring_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace Base
