#pragma once
#include <algorithm>
#include <cstddef>
#include <vector>

#include <glm/vec3.hpp>

// The player's recent world positions, newest first, in a ring: recording a frame writes one
// slot and moves the start, whatever the length, where a list inserted at its front moved
// every entry (up to 4,515 of them for a big swarm). Reads index it as that list: [0] is the
// newest entry, [size() - 1] the oldest kept.
class PositionHistory {
 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    size_ = 0;
    head_ = 0;
  }
  // Room for `n` entries, so recording up to that many never allocates.
  void reserve(std::size_t n) {
    if (n <= ring_.size()) return;
    std::vector<glm::vec3> grown(n);
    for (std::size_t i = 0; i < size_; ++i) grown[i] = (*this)[i];
    ring_ = std::move(grown);
    head_ = 0;
  }
  const glm::vec3& operator[](std::size_t i) const {
    std::size_t at = head_ + i;
    if (at >= ring_.size()) at -= ring_.size();
    return ring_[at];
  }
  // Entries `first`, `first + step`, `first + 2 * step`, ... read one after another, each
  // slot a step on from the last instead of worked out from the start. Read only entries
  // below size(); the history must not be recorded into while it is walked.
  class Stride {
   public:
    const glm::vec3& operator*() const { return ring_[at_]; }
    void Next() {
      at_ += step_;
      if (at_ >= slots_) at_ %= slots_;
    }

   private:
    friend class PositionHistory;
    Stride(const glm::vec3* ring, std::size_t slots, std::size_t at, std::size_t step)
        : ring_(ring), slots_(slots), at_(at), step_(step) {}
    const glm::vec3* ring_;
    std::size_t slots_, at_, step_;
  };
  Stride Every(std::size_t first, std::size_t step) const {
    const std::size_t slots = ring_.size();
    return Stride(ring_.data(), slots, slots == 0 ? 0 : (head_ + first) % slots, step);
  }
  // Puts `p` in front and keeps at most `bound` entries, dropping the oldest.
  void Record(const glm::vec3& p, std::size_t bound) {
    if (bound == 0) {
      clear();
      return;
    }
    reserve(bound);
    head_ = head_ == 0 ? ring_.size() - 1 : head_ - 1;
    ring_[head_] = p;
    size_ = std::min(size_ + 1, bound);
  }

 private:
  // Slots in use run from head_ for size_ entries, wrapping at the end of ring_; slots past
  // them hold stale positions, which a longer bound only reaches after overwriting them.
  std::vector<glm::vec3> ring_;
  std::size_t head_ = 0, size_ = 0;
};
