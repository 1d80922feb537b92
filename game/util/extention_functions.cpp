#include "game/util/extention_functions.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/platform/application.h"
#include "game/util/rounding.h"
#include "game/util/unicode.h"

namespace Base {
namespace {

// Text is judged by its 16-bit units: a character beyond the Basic Multilingual
// Plane is two surrogate units, which are neither letters nor digits.
template <class Test>
bool AllUnits(std::string_view s, Test test) {
  for (char32_t c : Unicode::DecodeUtf8(s))
    if (c > 0xFFFF || !test(c)) return false;
  return true;
}

// Unicode encodes every script's decimal digits as runs of ten, zero first, so a
// digit's value is its distance from the start of its run, modulo ten.
int DigitValue(char32_t c) {
  int offset = 0;
  while (c > 0 && Unicode::IsDigit(c - 1)) {
    --c;
    ++offset;
  }
  return offset % 10;
}

// One wrap of an angle into [0, 360].
float WrapAngle(float t) {
  const float wrapped = t - std::floor(t / 360.0f) * 360.0f;
  if (wrapped < 0.0f) return 0.0f;
  if (wrapped > 360.0f) return 360.0f;
  return wrapped;
}

bool High(float x) { return x > 180.0f; }
float Fold(float x) { return High(x) ? x - 180.0f : x; }

}  // namespace

float ExtentionFunctions::Round(float value, int digits) {
  const float m = static_cast<float>(std::pow(10.0, digits));
  const float x = value * m;
  // Past the precision of a 32-bit real there is nothing left to round, and the
  // scaling itself would overflow (or underflow to 0) into inf or NaN.
  if (!std::isfinite(value)) return value;
  if (m == 0.0f) return 0.0f * value;
  if (!std::isfinite(m) || !std::isfinite(x)) return value;
  return static_cast<float>(RoundHalfToEven(x)) / m;
}

float ExtentionFunctions::Multi(float value, float multiplier) { return value * multiplier; }

float ExtentionFunctions::Remap(float value, float from1, float to1, float from2, float to2) {
  return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

float ExtentionFunctions::CRemap(float value, float from1, float to1, float from2, float to2) {
  const float r = Remap(value, from1, to1, from2, to2);
  const float low = to2 < from2 ? to2 : from2;
  const float high = to2 < from2 ? from2 : to2;
  if (r < low) return low;
  if (r > high) return high;
  return r;
}

float ExtentionFunctions::ClampAngle(float angle, float min, float max) {
  angle = WrapAngle(angle);
  min = WrapAngle(min);
  max = WrapAngle(max);
  const bool aboveMin = High(angle) != High(min) ? Fold(angle) < Fold(min) : Fold(angle) > Fold(min);
  const float r = aboveMin ? angle : min;
  const bool belowMax = High(r) != High(max) ? Fold(r) > Fold(max) : Fold(r) < Fold(max);
  return belowMax ? r : max;
}

glm::vec3 ExtentionFunctions::GetWorldPosition(const engine::Ray& ray, engine::LayerMask Mask) {
  if (auto hit = engine::Raycast(ray, engine::kUnlimitedDistance, Mask)) return hit->point;
  return glm::vec3(0.0f);
}

engine::Transform* ExtentionFunctions::GetWorldObject(const engine::Ray& ray, engine::LayerMask mask) {
  if (auto hit = engine::Raycast(ray, engine::kUnlimitedDistance, mask)) return hit->transform;
  return nullptr;
}

glm::vec3 ExtentionFunctions::GetHitPosition(const glm::vec3& mainObj, const glm::vec3& objectToPush, float yMinus, float force) {
  return (objectToPush - glm::vec3(mainObj.x, mainObj.y - yMinus, mainObj.z)) * force;
}

void ExtentionFunctions::ResizeObject(engine::Transform& objToEnlarge, float Size) {
  objToEnlarge.SetLocalScale(glm::vec3(Size, Size, Size));
}

std::vector<engine::Ref<engine::Transform>> ExtentionFunctions::GetAllChilrenOnTransform(const engine::Transform& transform) {
  std::vector<engine::Ref<engine::Transform>> children;
  children.reserve(transform.childCount());
  for (engine::Transform* child : transform.children()) children.emplace_back(child);
  return children;
}

void ExtentionFunctions::DestroyAllChildren(engine::Transform& transform) {
  if (!engine::Application::IsPlaying()) return;
  engine::World& world = transform.gameObject().world();
  for (std::size_t i = transform.childCount(); i-- > 0;) world.Destroy(transform.GetChild(i)->gameObject());
}

bool ExtentionFunctions::IsAllLetters(std::string_view s) { return AllUnits(s, Unicode::IsLetter); }

bool ExtentionFunctions::IsAllDigits(std::string_view s) { return AllUnits(s, Unicode::IsDigit); }

bool ExtentionFunctions::IsAllLettersOrDigits(std::string_view s) {
  return AllUnits(s, [](char32_t c) { return Unicode::IsLetter(c) || Unicode::IsDigit(c); });
}

float ExtentionFunctions::IsFloat(std::string_view s) {
  if (s.empty() || !IsAllDigits(s)) return 0.0f;
  std::string ascii;
  for (char32_t c : Unicode::DecodeUtf8(s)) ascii.push_back(static_cast<char>('0' + DigitValue(c)));
  // Correctly rounded; a number beyond the largest 32-bit real becomes infinity.
  return std::strtof(ascii.c_str(), nullptr);
}

glm::vec3 ExtentionFunctions::WorldPositionOf(const engine::Component& c) { return c.transform().position(); }

}  // namespace Base
