/*
 * Turns linear progress into eased progress by picking one formula per curve. EaseValue is the way
 * in: it answers both ends itself and passes only the open interval between them to
 * detail::EaseInside, whose formulas may therefore be slightly off at 0 and 1. The bounce curves
 * share one helper, mirrored or halved as needed.
 */
#pragma once
#include <cmath>

#include "engine/core/enum_names.h"

namespace engine {

// Easing curves: progress t in [0, 1] to eased progress. Back and elastic curves leave
// [0, 1] on the way; every curve starts at exactly 0 and ends at exactly 1.
BEELINE_ENUM(Ease, int, Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic,
             InOutCubic, InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo,
             InOutExpo, InCirc, OutCirc, InOutCirc, InBack, OutBack, InOutBack, InElastic, OutElastic,
             InOutElastic, InBounce, OutBounce, InOutBounce)

// What a tween uses unless told otherwise.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

namespace detail {
// Four arcs of the same parabola, shifted sideways and lifted so that they meet at 1. At t =
// 1/2.75 the first gives 7.5625 / 7.5625 = 1, and the second gives 0.25 + 0.75 = 1. The last arc
// also reaches 1 at t = 1.
inline float OutBounce(float t) {
  constexpr float n1 = 7.5625f, d1 = 2.75f;
  if (t < 1.0f / d1) return n1 * t * t;
  if (t < 2.0f / d1) {
    t -= 1.5f / d1;
    return n1 * t * t + 0.75f;
  }
  if (t < 2.5f / d1) {
    t -= 2.25f / d1;
    return n1 * t * t + 0.9375f;
  }
  t -= 2.625f / d1;
  return n1 * t * t + 0.984375f;
}

// The curve itself, for 0 < t < 1 (the caller handles the ends).
inline float EaseInside(Ease ease, float t) {
  constexpr float pi = 3.14159265358979f;
  // c1 sets how far the back curves overshoot. c3 is c1 + 1 so that InBack ends at c3 - c1 = 1; c2
  // is the larger overshoot used by InOutBack.
  constexpr float c1 = 1.70158f, c2 = c1 * 1.525f, c3 = c1 + 1.0f;
  constexpr float c4 = 2.0f * pi / 3.0f, c5 = 2.0f * pi / 4.5f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * pi / 2.0f);
    case Ease::OutSine: return std::sin(t * pi / 2.0f);
    case Ease::InOutSine: return -(std::cos(pi * t) - 1.0f) / 2.0f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    // The InOut curves join two halves at 0.5. In the second half 2 - 2t runs from 1 down to 0: t
    // = 0.75 gives 0.5, so the result is 1 - 0.25 / 2 = 0.875.
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) / 2.0f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: { float u = 1.0f - t; return 1.0f - u * u * u; }
    case Ease::InOutCubic: { float u = 2.0f - 2.0f * t; return t < 0.5f ? 4.0f * t * t * t : 1.0f - u * u * u / 2.0f; }
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: { float u = 1.0f - t; return 1.0f - u * u * u * u; }
    case Ease::InOutQuart: { float u = 2.0f - 2.0f * t; return t < 0.5f ? 8.0f * t * t * t * t : 1.0f - u * u * u * u / 2.0f; }
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: { float u = 1.0f - t; return 1.0f - u * u * u * u * u; }
    case Ease::InOutQuint: { float u = 2.0f - 2.0f * t; return t < 0.5f ? 16.0f * t * t * t * t * t : 1.0f - u * u * u * u * u / 2.0f; }
    // At t = 0 this would give 2^-10, about 0.001, instead of 0; the end checks in EaseValue
    // remove that step.
    case Ease::InExpo: return std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
      return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
      return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                      : (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f) / 2.0f;
    // Dips below zero first: t = 0.5 gives about 0.338 - 0.425 = -0.088.
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::OutBack: { float u = t - 1.0f; return 1.0f + c3 * u * u * u + c1 * u * u; }
    case Ease::InOutBack:
      return t < 0.5f ? (4.0f * t * t * ((c2 + 1.0f) * 2.0f * t - c2)) / 2.0f
                      : ((2.0f * t - 2.0f) * (2.0f * t - 2.0f) * ((c2 + 1.0f) * (2.0f * t - 2.0f) + c2) + 2.0f) / 2.0f;
    // The phase is chosen so the sine is -1 at t = 1: (10 - 10.75) * c4 is -pi/2, which brings the
    // curve to exactly 1.
    case Ease::InElastic: return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * c4);
    case Ease::OutElastic: return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * c4) + 1.0f;
    case Ease::InOutElastic:
      return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f
                      : (std::pow(2.0f, -20.0f * t + 10.0f) * std::sin((20.0f * t - 11.125f) * c5)) / 2.0f + 1.0f;
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1.0f - OutBounce(1.0f - 2.0f * t)) / 2.0f : (1.0f + OutBounce(2.0f * t - 1.0f)) / 2.0f;
  }
  // Reached by a value outside the enum, which then eases linearly.
  return t;
}
}  // namespace detail

// Progress outside the range is clamped to the ends, so overrun never extrapolates a curve.
inline float EaseValue(Ease ease, float t) {
  if (!(t > 0.0f)) return 0.0f;  // NaN lands here too
  if (t >= 1.0f) return 1.0f;
  return detail::EaseInside(ease, t);
}

}  // namespace engine
