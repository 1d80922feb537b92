#include "game/player/follower_info.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/time.h"

FollowerInfo::FollowerInfo(engine::Transform& transform, const glm::vec3& offset) : _transform(&transform), offset(offset) {}

void FollowerInfo::Follow(const glm::vec3& pos) {
  engine::Transform* t = _transform.get();
  if (!t) return;
  const glm::vec3 target = pos + offset;
  const float k = std::clamp(engine::Time::deltaTime * 5.0f, 0.0f, 1.0f);
  const glm::vec3 p = t->position();
  t->SetPosition(p + (target - p) * k);
  if (++limit >= RandomPositionChangeLimit) {
    offset.x = engine::Random::Range(-3.0f, 3.0f);
    offset.y = engine::Random::Range(-3.0f, 3.0f);
    limit = 0;
    RandomPositionChangeLimit = engine::Random::Range(50, 110);
  }
}
