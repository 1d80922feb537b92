#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <glm/gtc/quaternion.hpp>

#include "engine/core/transform.h"

// The passes of Transform that work on many at once, four to an SSE register where the
// processor has lanes for it. Each lane follows the order of glm's own operations, so every
// result is the bits of the one at a time form.

namespace engine {

#if defined(__SSE2__)
namespace {
// std::max(0.0f, v) as the scalar form takes it: v where v > 0, else 0 (NaN too).
inline __m128 NotBelowZero(__m128 v) { return _mm_max_ps(v, _mm_setzero_ps()); }
// -1 where `negative`, else 1.
inline __m128 SignWhere(__m128 negative) {
  return _mm_or_ps(_mm_and_ps(negative, _mm_set1_ps(-1.0f)), _mm_andnot_ps(negative, _mm_set1_ps(1.0f)));
}
// Row `r` of m * (x, y, z, 1) as glm's product adds it: (m0 x + m1 y) + (m2 z + m3).
inline __m128 Row(const glm::mat4& m, int r, __m128 x, __m128 y, __m128 z) {
  const __m128 a = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[0][r]), x), _mm_mul_ps(_mm_set1_ps(m[1][r]), y));
  const __m128 b = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(m[2][r]), z), _mm_set1_ps(m[3][r]));
  return _mm_add_ps(a, b);
}

struct Vec3Lanes {
  __m128 x, y, z;
};
struct QuatLanes {
  __m128 w, x, y, z;
};

inline Vec3Lanes Gather(const glm::vec3* v) {
  return {_mm_setr_ps(v[0].x, v[1].x, v[2].x, v[3].x), _mm_setr_ps(v[0].y, v[1].y, v[2].y, v[3].y),
          _mm_setr_ps(v[0].z, v[1].z, v[2].z, v[3].z)};
}
inline QuatLanes Gather(const glm::quat* r) {
  return {_mm_setr_ps(r[0].w, r[1].w, r[2].w, r[3].w), _mm_setr_ps(r[0].x, r[1].x, r[2].x, r[3].x),
          _mm_setr_ps(r[0].y, r[1].y, r[2].y, r[3].y), _mm_setr_ps(r[0].z, r[1].z, r[2].z, r[3].z)};
}

// Transform::LookRotationUp of four directions. The lanes set in `steep` (straight up or
// down, or no direction) are the ones the scalar form works out another way.
inline QuatLanes LookUp(const Vec3Lanes& d, int& steep) {
  constexpr float kSteep = 0.9999f * 0.9999f;
  const __m128 x = d.x, y = d.y, z = d.z;
  const __m128 horizontal2 = _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(z, z));
  const __m128 y2 = _mm_mul_ps(y, y);
  const __m128 length2 = _mm_add_ps(horizontal2, y2);
  const __m128 half = _mm_set1_ps(0.5f), one = _mm_set1_ps(1.0f);
  const __m128 horizontal = _mm_sqrt_ps(horizontal2);
  const __m128 cosYaw = _mm_div_ps(z, horizontal);
  const __m128 cy = _mm_sqrt_ps(NotBelowZero(_mm_mul_ps(_mm_add_ps(one, cosYaw), half)));
  const __m128 sy = _mm_mul_ps(SignWhere(_mm_cmplt_ps(x, _mm_setzero_ps())),
                               _mm_sqrt_ps(NotBelowZero(_mm_mul_ps(_mm_sub_ps(one, cosYaw), half))));
  const __m128 cosPitch = _mm_div_ps(horizontal, _mm_sqrt_ps(length2));
  const __m128 cp = _mm_sqrt_ps(NotBelowZero(_mm_mul_ps(_mm_add_ps(one, cosPitch), half)));
  const __m128 sp = _mm_mul_ps(SignWhere(_mm_cmpgt_ps(y, _mm_setzero_ps())),
                               _mm_sqrt_ps(NotBelowZero(_mm_mul_ps(_mm_sub_ps(one, cosPitch), half))));
  steep = _mm_movemask_ps(
      _mm_or_ps(_mm_cmple_ps(length2, _mm_setzero_ps()), _mm_cmpgt_ps(y2, _mm_mul_ps(_mm_set1_ps(kSteep), length2))));
  return {_mm_mul_ps(cy, cp), _mm_mul_ps(cy, sp), _mm_mul_ps(sy, cp), _mm_mul_ps(_mm_xor_ps(sy, _mm_set1_ps(-0.0f)), sp)};
}

// Lane `k` of each part, as a quaternion.
inline glm::quat Lane(const QuatLanes& q, int k) {
  alignas(16) float w[4], x[4], y[4], z[4];
  _mm_store_ps(w, q.w);
  _mm_store_ps(x, q.x);
  _mm_store_ps(y, q.y);
  _mm_store_ps(z, q.z);
  return {w[k], x[k], y[k], z[k]};
}

// LookUp of the ways from four places `at` to `target` (given in lanes as `d`), with the
// steep lanes taken from the scalar form.
inline QuatLanes LookUpExactly(const Vec3Lanes& d, const glm::vec3& target, const glm::vec3* at) {
  int steep = 0;
  QuatLanes q = LookUp(d, steep);
  if (steep == 0) return q;
  glm::quat each[4];
  for (int k = 0; k < 4; ++k) each[k] = (steep >> k) & 1 ? Transform::LookRotationUp(target - at[k]) : Lane(q, k);
  return Gather(each);
}
}  // namespace
#endif

namespace {
// The inverse of a parent's matrix and of its turn, kept for the next run under a parent of
// the very same bits: an inverse is a function of the bits alone, so a swarm's parent that
// stands still is inverted once instead of every frame, and one that moved (or another
// parent) gets its own. One a thread, so threads placing apart never share it.
struct InverseSpace {
  glm::mat4 toWorld{0.0f};
  glm::quat turn{0.0f, 0.0f, 0.0f, 0.0f};
  glm::mat4 toLocal{0.0f};
  glm::quat inverseTurn{0.0f, 0.0f, 0.0f, 0.0f};
  bool known = false;

  static const InverseSpace& Of(const glm::mat4& toWorld, const glm::quat& turn) {
    thread_local InverseSpace kept;
    if (!kept.known || std::memcmp(&kept.toWorld, &toWorld, sizeof toWorld) != 0 ||
        std::memcmp(&kept.turn, &turn, sizeof turn) != 0) {
      kept.toWorld = toWorld;
      kept.turn = turn;
      kept.toLocal = glm::inverse(toWorld);
      kept.inverseTurn = glm::inverse(turn);
      kept.known = true;
    }
    return kept;
  }
};
}  // namespace

void Transform::SetWorldPlacements(Transform* const* transforms, const glm::vec3* positions, const glm::quat* rotations,
                                   std::size_t count) {
  PlaceInRuns(transforms, positions, rotations, nullptr, count);
}

void Transform::SetWorldPlacementsFacing(Transform* const* transforms, const glm::vec3* positions, const glm::vec3& target,
                                         std::size_t count) {
  PlaceInRuns(transforms, positions, nullptr, &target, count);
}

// Each run of members under one parent (nulls do not break a run) in one packed pass; the
// members at the root on their own. A member is turned by `rotations`, or toward `facing`.
void Transform::PlaceInRuns(Transform* const* transforms, const glm::vec3* positions, const glm::quat* rotations,
                            const glm::vec3* facing, std::size_t count) {
  for (std::size_t i = 0; i < count;) {
    if (!transforms[i]) {
      ++i;
      continue;
    }
    const Transform* parent = transforms[i]->parent_;
    std::size_t end = i + 1;
    while (end < count && (!transforms[end] || transforms[end]->parent_ == parent)) ++end;
    if (parent) {
      PlaceUnder(*parent, transforms + i, positions + i, rotations ? rotations + i : nullptr, facing, end - i);
    } else {
      for (; i < end; ++i)
        if (Transform* t = transforms[i]) {
          t->SetLocalPositionAndRotation(positions[i], rotations ? rotations[i] : LookRotationUp(*facing - positions[i]));
          t->worldPosition_ = t->localPosition_;
          t->Freshened(kPositionStale);
        }
    }
    i = end;
  }
}

// Four transforms to an SSE register, each lane in the order of glm's own operations (the
// turn toward the target, the matrix products, the quaternion product, its length and
// quotients): products, sums, square roots and quotients round alike in a lane, so every
// figure is the bits the one by one arithmetic of LookRotationUp, SetPosition, SetRotation
// and position() makes.
void Transform::PlaceUnder(const Transform& parent, Transform* const* transforms, const glm::vec3* positions,
                           const glm::quat* rotations, const glm::vec3* facing, std::size_t count) {
  const glm::mat4 toWorld = parent.localToWorldMatrix();
  const InverseSpace& inverse = InverseSpace::Of(toWorld, parent.rotation());
  const glm::mat4& toLocal = inverse.toLocal;
  const glm::quat& inverseTurn = inverse.inverseTurn;
  // A member placed here gets its world position fresh at once, so its own stale position
  // is no mark for the parts below (theirs come from its matrix). With its matrix and turn
  // already stale, every part below that they feed is stale too and every watcher in the
  // subtree has been told: the marking would change nothing, and is skipped.
  constexpr std::uint8_t kFeedsBelow = kMatrixStale | kRotationStale;
  bool placed = false;
  const auto place = [&](std::size_t i, const glm::vec3& local, const glm::quat& turn, const glm::vec3& world) {
    Transform* t = transforms[i];
    if (!t) return;
    t->localPosition_ = local;
    t->localRotation_ = turn;
    t->changeStamp_ = ++latestChangeStamp_;
    if ((t->stale_ & kFeedsBelow) != kFeedsBelow) t->MarkStale(kMovedStale | kTurnedStale);
    t->worldPosition_ = world;
    t->stale_ &= static_cast<std::uint8_t>(~kPositionStale);
    placed = true;
  };
  std::size_t i = 0;
#if defined(__SSE2__)
  const glm::quat& p = inverseTurn;
  const __m128 pw = _mm_set1_ps(p.w), px = _mm_set1_ps(p.x), py = _mm_set1_ps(p.y), pz = _mm_set1_ps(p.z);
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  const glm::vec3 toward = facing ? *facing : glm::vec3(0.0f);
  const __m128 tx = _mm_set1_ps(toward.x), ty = _mm_set1_ps(toward.y), tz = _mm_set1_ps(toward.z);
  for (; i + 4 <= count; i += 4) {
    const Vec3Lanes v = Gather(positions + i);
    const __m128 lx = Row(toLocal, 0, v.x, v.y, v.z), ly = Row(toLocal, 1, v.x, v.y, v.z), lz = Row(toLocal, 2, v.x, v.y, v.z);
    alignas(16) float l[3][4], w[3][4], q[4][4];
    _mm_store_ps(l[0], lx);
    _mm_store_ps(l[1], ly);
    _mm_store_ps(l[2], lz);
    _mm_store_ps(w[0], Row(toWorld, 0, lx, ly, lz));
    _mm_store_ps(w[1], Row(toWorld, 1, lx, ly, lz));
    _mm_store_ps(w[2], Row(toWorld, 2, lx, ly, lz));
    QuatLanes r;
    if (rotations) {
      r = Gather(rotations + i);
    } else {
      r = LookUpExactly({_mm_sub_ps(tx, v.x), _mm_sub_ps(ty, v.y), _mm_sub_ps(tz, v.z)}, toward, positions + i);
    }
    const __m128 qw = r.w, qx = r.x, qy = r.y, qz = r.z;
    const __m128 rw = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(_mm_mul_ps(pw, qw), _mm_mul_ps(px, qx)), _mm_mul_ps(py, qy)),
                                 _mm_mul_ps(pz, qz));
    const __m128 rx = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, qx), _mm_mul_ps(px, qw)), _mm_mul_ps(py, qz)),
                                 _mm_mul_ps(pz, qy));
    const __m128 ry = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, qy), _mm_mul_ps(py, qw)), _mm_mul_ps(pz, qx)),
                                 _mm_mul_ps(px, qz));
    const __m128 rz = _mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(pw, qz), _mm_mul_ps(pz, qw)), _mm_mul_ps(px, qy)),
                                 _mm_mul_ps(py, qx));
    // glm::normalize: a turn of no length becomes no turn.
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(rw, rw), _mm_mul_ps(rx, rx)),
                                                 _mm_add_ps(_mm_mul_ps(ry, ry), _mm_mul_ps(rz, rz))));
    const __m128 none = _mm_cmple_ps(length, zero);
    const __m128 oneOver = _mm_div_ps(one, length);
    const auto pick = [none](__m128 scaled, __m128 otherwise) {
      return _mm_or_ps(_mm_and_ps(none, otherwise), _mm_andnot_ps(none, scaled));
    };
    _mm_store_ps(q[0], pick(_mm_mul_ps(rw, oneOver), one));
    _mm_store_ps(q[1], pick(_mm_mul_ps(rx, oneOver), zero));
    _mm_store_ps(q[2], pick(_mm_mul_ps(ry, oneOver), zero));
    _mm_store_ps(q[3], pick(_mm_mul_ps(rz, oneOver), zero));
    for (int k = 0; k < 4; ++k)
      place(i + static_cast<std::size_t>(k), glm::vec3(l[0][k], l[1][k], l[2][k]),
            glm::quat(q[0][k], q[1][k], q[2][k], q[3][k]), glm::vec3(w[0][k], w[1][k], w[2][k]));
  }
#endif
  for (; i < count; ++i) {
    const glm::vec3 local(toLocal * glm::vec4(positions[i], 1.0f));
    const glm::quat turn = rotations ? rotations[i] : LookRotationUp(*facing - positions[i]);
    place(i, local, glm::normalize(inverseTurn * turn), glm::vec3(toWorld * glm::vec4(local, 1.0f)));
  }
  // What Freshened does for each member's position, once for the run.
  if (placed) parent.childrenStale_ &= static_cast<std::uint8_t>(~kPositionStale);
}

void Transform::LookRotationsUp(const glm::vec3* directions, glm::quat* turns, std::size_t count) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 4 <= count; i += 4) {
    const glm::vec3* d = directions + i;
    int steep = 0;
    const QuatLanes q = LookUp(Gather(d), steep);
    alignas(16) float w[4], qx[4], qy[4], qz[4];
    _mm_store_ps(w, q.w);
    _mm_store_ps(qx, q.x);
    _mm_store_ps(qy, q.y);
    _mm_store_ps(qz, q.z);
    for (int k = 0; k < 4; ++k)
      turns[i + static_cast<std::size_t>(k)] = (steep >> k) & 1 ? LookRotationUp(d[k]) : glm::quat(w[k], qx[k], qy[k], qz[k]);
  }
#endif
  for (; i < count; ++i) turns[i] = LookRotationUp(directions[i]);
}

}  // namespace engine
