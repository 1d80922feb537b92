#include "game/player/follower_info.h"

#include <algorithm>

#include "engine/core/random.h"
#include "engine/core/time.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

ParentSpace ParentSpace::Of(const engine::Transform* parent) {
  ParentSpace s;
  s.parent = parent;
  if (parent) {
    s.toWorld = parent->localToWorldMatrix();
    s.toLocal = glm::inverse(s.toWorld);
    s.inverseRotation = glm::inverse(parent->rotation());
  }
  return s;
}

#if defined(__SSE2__)
namespace {
// Row `r` of m * (x, y, z, 1) as glm's product adds it: (m0 x + m1 y) + (m2 z + m3).
inline __m128 Row(const glm::mat4& m, int r, __m128 x, __m128 y, __m128 z) {
  const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0][r]), x), _mm_mul_ps(_mm_set1_ps(m[1][r]), y));
  const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[2][r]), z), _mm_set1_ps(m[3][r]));
  return _mm_add_ps(a, b);
}
}  // namespace
#endif

// Four followers to an SSE register, each lane in the order of glm's own operations (the
// matrix product and the quaternion product): products and sums round alike in a lane, so
// every figure is the bits the one-by-one products made.
void ParentSpace::ToLocal(const glm::vec3* world, const glm::quat* turns, glm::vec3* local, glm::quat* localTurns,
                          std::size_t count) const {
  std::size_t i = 0;
  if (!parent) {
    for (; i < count; ++i) {
      local[i] = world[i];
      localTurns[i] = turns[i];
    }
    return;
  }
#if defined(__SSE2__)
  const glm::quat& p = inverseRotation;
  const __m128 pw = _mm_set1_ps(p.w), px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
  for (; i + 4 <= count; i += 4) {
    const glm::vec3* v = world + i;
    const __m128 x = _mm_setr_ps(v[0].x, v[1].x, v[2].x, v[3].x);
    const __m128 y = _mm_setr_ps(v[0].y, v[1].y, v[2].y, v[3].y);
    const __m128 z = _mm_setr_ps(v[0].z, v[1].z, v[2].z, v[3].z);
    alignas(16) float lx[4], ly[4], lz[4];
    _mm_store_ps(lx, Row(toLocal, 0, x, y, z));
    _mm_store_ps(ly, Row(toLocal, 1, x, y, z));
    _mm_store_ps(lz, Row(toLocal, 2, x, y, z));
    const glm::quat* q = turns + i;
    const __m128 qw = _mm_setr_ps(q[0].w, q[1].w, q[2].w, q[3].w);
    const __m128 qx = _mm_setr_ps(q[0].x, q[1].x, q[2].x, q[3].x);
    const __m128 qy = _mm_setr_ps(q[0].y, q[1].y, q[2].y, q[3].y);
    const __m128 qz = _mm_setr_ps(q[0].z, q[1].z, q[2].z, q[3].z);
    const __m128 rw = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(pw, qw), _mm_mul_ps(px, qx)), _mm_mul_ps(py, qy)),
                                 _mm_mul_ps(pz, qz));
    const __m128 rx = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, qx), _mm_mul_ps(px, qw)), _mm_mul_ps(py, qz)),
                                 _mm_mul_ps(pz, qy));
    const __m128 ry = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, qy), _mm_mul_ps(py, qw)), _mm_mul_ps(pz, qx)),
                                 _mm_mul_ps(px, qz));
    const __m128 rz = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, qz), _mm_mul_ps(pz, qw)), _mm_mul_ps(px, qy)),
                                 _mm_mul_ps(py, qx));
    alignas(16) float w[4], rx4[4], ry4[4], rz4[4];
    _mm_store_ps(w, rw);
    _mm_store_ps(rx4, rx);
    _mm_store_ps(ry4, ry);
    _mm_store_ps(rz4, rz);
    for (int k = 0; k < 4; ++k) {
      local[i + static_cast<std::size_t>(k)] = glm::vec3(lx[k], ly[k], lz[k]);
      localTurns[i + static_cast<std::size_t>(k)] = glm::quat(w[k], rx4[k], ry4[k], rz4[k]);
    }
  }
#endif
  for (; i < count; ++i) {
    local[i] = glm::vec3(toLocal * glm::vec4(world[i], 1.0f));
    localTurns[i] = inverseRotation * turns[i];
  }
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

float FollowerInfo::StepShare() { return std::clamp(engine::Time::deltaTime * 5.0f, 0.0f, 1.0f); }

glm::vec3 FollowerInfo::StepFrom(const glm::vec3& p, const glm::vec3& pos, float k) {
  const glm::vec3 target = pos + offset;
  const glm::vec3 next = p + (target - p) * k;
  if (++limit >= RandomPositionChangeLimit) {
    offset.x = engine::Random::Range(-3.0f, 3.0f);
    offset.y = engine::Random::Range(-3.0f, 3.0f);
    limit = 0;
    RandomPositionChangeLimit = engine::Random::Range(50, 110);
  }
  return next;
}
