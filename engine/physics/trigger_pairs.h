#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace engine::physics_detail {

// The collider pairs that touch, step by step, and the ones that began to touch in the
// latest step. Colliders are slot numbers; each pair is kept once, in order. Once the
// buffers have grown to the scene's size a step allocates nothing.
class TriggerPairs {
 public:
  struct Entry {
    std::uint32_t a, b;                        // slots, a < b
    std::uint32_t generationA, generationB;  // to tell a reused slot from the one that touched
  };

  void BeginStep() { current_.clear(); }
  // A step in which nothing moved: the same pairs touch and none begins.
  void RepeatStep() { entered_.clear(); }
  void Add(std::uint32_t a, std::uint32_t b) { current_.push_back(Key(a, b)); }
  // Closes the step; the pairs touching now and not before become `entered()`.
  // `generation(slot)` gives each slot's current generation.
  template <class Generation>
  void EndStep(Generation&& generation) {
    Sort(current_);
    entered_.clear();
    std::size_t i = 0, j = 0;
    while (i < current_.size()) {
      if (j < previous_.size() && previous_[j] < current_[i]) {
        ++j;
      } else if (j < previous_.size() && previous_[j] == current_[i]) {
        ++i;
        ++j;
      } else {
        const auto a = static_cast<std::uint32_t>(current_[i] >> 32), b = static_cast<std::uint32_t>(current_[i]);
        entered_.push_back({a, b, generation(a), generation(b)});
        ++i;
      }
    }
    previous_.swap(current_);
  }
  // A collider left the scene: a pair with it begins again if it comes back.
  void Forget(std::uint32_t slot);
  void Clear();
  // Room for `pairs` touching at once.
  void Reserve(std::size_t pairs) {
    previous_.reserve(pairs);
    current_.reserve(pairs);
    entered_.reserve(pairs);
  }

  const std::vector<Entry>& entered() const { return entered_; }
  std::size_t touchingCount() const { return previous_.size(); }

 private:
  static std::uint64_t Key(std::uint32_t a, std::uint32_t b) {
    if (b < a) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
  }
  static void Sort(std::vector<std::uint64_t>& keys);

  std::vector<std::uint64_t> previous_, current_;
  std::vector<Entry> entered_;
};

}  // namespace engine::physics_detail
