/*
 * Moves one swarm member a share of the way towards a point plus its own offset, stepping in world
 * space and writing the result back through its parent's matrices.
 */
#include "game/player/follower_info.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/time.h"

ParentSpace ParentSpace::Of(const engine::Transform* parent) {
  ParentSpace s;
  s.parent = parent;
  if (parent) {
    s.toWorld = parent->localToWorldMatrix();
    s.toLocal = glm::inverse(s.toWorld);
    // Taken from the parent's rotation rather than from toLocal, so the parent's scale does not
    // enter it.
    s.inverseRotation = glm::inverse(parent->rotation());
  }
  return s;
}

FollowerInfo::FollowerInfo(engine::Transform& transform, const glm::vec3& offset) : _transform(&transform), offset(offset) {}

void FollowerInfo::Follow(const glm::vec3& pos) {
  if (engine::Transform* t = _transform.get()) Follow(pos, ParentSpace::Of(t->parent()));
}

glm::vec3 FollowerInfo::Follow(const glm::vec3& pos, const ParentSpace& space) {
  engine::Transform* t = _transform.get();
  if (!t) return pos;
  const glm::vec3 next = Step(pos, space);
  space.SetWorld(*t, next);
  return next;
}

glm::vec3 FollowerInfo::Step(const glm::vec3& pos, const ParentSpace& space) {
  engine::Transform* t = _transform.get();
  if (!t) return pos;
  return StepFrom(space.World(*t), pos, StepShare());
}

// At 60 frames per second this is about 0.083; the clamp keeps a frame longer than 0.2 s from
// overshooting the target.
float FollowerInfo::StepShare() { return std::clamp(engine::Time::deltaTime * 5.0f, 0.0f, 1.0f); }

// offset.z stays as constructed, so the follower keeps its depth.
void FollowerInfo::DrawOffsetAgain() {
  offset.x = engine::Random::Range(-3.0f, 3.0f);
  offset.y = engine::Random::Range(-3.0f, 3.0f);
  limit = 0;
  RandomPositionChangeLimit = engine::Random::Range(50, 110);
}
