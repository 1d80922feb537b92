#pragma once
#include <array>
#include <cstddef>

#include <glm/glm.hpp>

namespace engine {

class Transform;

// World matrices of many transforms in a row, sharing the work of their common ancestors:
// objects of one subtree are listed one after another, so the chain of the last transform
// asked for is kept, and only the part below the first ancestor that differs is worked out
// again. The products are formed in the very order of Transform::localToWorldMatrix, so the
// results are the same to the bit. Valid while no transform changes (within one plan).
class WorldMatrixCache {
 public:
  void Reset() { depth_ = 0; }
  const glm::mat4& Of(const Transform& t);

 private:
  static constexpr std::size_t kDepth = 24;  // deeper chains are worked out in full
  std::array<const Transform*, kDepth> chain_{};
  std::array<glm::mat4, kDepth> world_{};
  std::size_t depth_ = 0;
  glm::mat4 deep_{1.0f};
};

}  // namespace engine
