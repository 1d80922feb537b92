#pragma once
#include <cmath>
#include <type_traits>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

// How a tween blends and snaps one kind of value. The blend is exact at both ends, so a
// finished tween holds exactly its end value.
template <class T, class Enable = void>
struct TweenValue;

template <class T>
struct TweenValue<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static T Lerp(T a, T b, float k) { return a * (T(1) - T(k)) + b * T(k); }
  static T Snap(T v) { return std::round(v); }
};

template <class T>
struct TweenValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static T Lerp(T a, T b, float k) {
    return static_cast<T>(std::llround(static_cast<double>(a) + (static_cast<double>(b) - a) * static_cast<double>(k)));
  }
  static T Snap(T v) { return v; }
};

template <glm::length_t N>
struct TweenValue<glm::vec<N, float, glm::defaultp>> {
  using V = glm::vec<N, float, glm::defaultp>;
  static V Lerp(const V& a, const V& b, float k) { return a * (1.0f - k) + b * k; }
  static V Snap(const V& v) { return glm::round(v); }
};

template <>
struct TweenValue<glm::quat> {
  static glm::quat Lerp(const glm::quat& a, const glm::quat& b, float k) {
    if (k == 0.0f) return a;
    if (k == 1.0f) return b;
    return glm::normalize(glm::slerp(a, b, k));
  }
  static glm::quat Snap(const glm::quat& q) { return q; }
};

}  // namespace engine
