/*
 * Walks from a transform up to its root, keeps the leading levels that match the previous chain by
 * address, and multiplies local matrices down through the rest.
 */
#include "engine/render/world_matrix_cache.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"

namespace engine {

namespace {
glm::mat4 Local(const Transform& t) { return Transform::LocalMatrix(t.localPosition(), t.localRotation(), t.localScale()); }
}  // namespace

// The reference points into the cache, so a later call may overwrite it.
const glm::mat4& WorldMatrixCache::Of(const Transform& t) {
  // The chain from the root down to t.
  std::array<const Transform*, kDepth> path;
  std::size_t n = 0;
  for (const Transform* p = &t; p; p = p->parent()) {
    if (n == kDepth) {
      deep_ = t.localToWorldMatrix();
      depth_ = 0;
      return deep_;
    }
    path[n++] = p;
  }
  // After root, A, B, asking for root, A, C gives same = 2 and works out one level.
  std::size_t same = 0;  // levels shared with the chain kept
  while (same < n && same < depth_ && chain_[same] == path[n - 1 - same]) ++same;
  for (std::size_t level = same; level < n; ++level) {
    const Transform& at = *path[n - 1 - level];
    chain_[level] = &at;
    world_[level] = level == 0 ? Local(at) : world_[level - 1] * Local(at);
  }
  depth_ = n;
  return world_[n - 1];
}

}  // namespace engine
