#pragma once
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/enum_names.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/raycast.h"

class ScriptableObjectSaveInfo;

namespace Base {

// The framework's small helper functions. The members are implemented where their
// subject lives: the save-name rules and snapshots with the save system (game/save),
// the rest here in game/util.
class ExtentionFunctions {
 public:
  // ---- Save-name rules (game/save/save_name_rules.cpp) ----
  BEELINE_NESTED_ENUM(SaveNameViabilityStatus, int, Viable, Null, Incomplete, HasDigits)
  // Missing text (nullopt) counts as "Null". Text is UTF-8.
  static SaveNameViabilityStatus IsVaibleForSave(const std::optional<std::string>& obj);
  static std::string MakeViable(const std::optional<std::string>& obj);

  // ---- Data-asset snapshots (game/save/snapshots.cpp) ----
  static void SaveScriptableObject(const ScriptableObjectSaveInfo& obj);
  static void LoadScriptableObject(const ScriptableObjectSaveInfo& obj);
  static bool SaveExists(const ScriptableObjectSaveInfo& obj);
  static void ClearScriptableObject(const ScriptableObjectSaveInfo& obj);

  // ---- Numbers, world and transforms, characters (game/util/extention_functions.cpp) ----
  // (declared below by the utilities work)

  // Numbers, in 32-bit arithmetic. Rounding sends a tie to the even neighbour.
  static float Round(float value, int digits);
  static float Multi(float value, float multiplier);
  // Not clamped; a degenerate source range (from1 == to1) gives an infinite or NaN result.
  static float Remap(float value, float from1, float to1, float from2, float to2);
  // Clamped to the target range, which may run either way (to2 below from2).
  static float CRemap(float value, float from1, float to1, float from2, float to2);
  // Degrees; the result is in [0, 360].
  static float ClampAngle(float angle, float min, float max);

  // A UI rectangle stretched between its anchors takes exactly the anchors' area,
  // moved by `vector2`.
  template <class Rect>
    requires requires(Rect& r, const glm::vec2& v) {
      r.SetOffsetMax(v);
      r.SetOffsetMin(v);
    }
  static void MoveUIObject(Rect& rectTransform, const glm::vec2& vector2) {
    rectTransform.SetOffsetMax(vector2);
    rectTransform.SetOffsetMin(vector2);
  }

  // Screen-to-world picking through the physics scene's ray cast, with unlimited length.
  // A camera is anything with `engine::Ray ScreenPointToRay(const glm::vec3&) const`.
  template <class Cam>
  static constexpr bool kIsScreenRayCamera = requires(const Cam& c, const glm::vec3& p) {
    { c.ScreenPointToRay(p) } -> std::convertible_to<engine::Ray>;
  };
  // The hit point, or the zero vector when nothing is hit.
  static glm::vec3 GetWorldPosition(const engine::Ray& ray, engine::LayerMask Mask);
  template <class Cam>
    requires kIsScreenRayCamera<Cam>
  static glm::vec3 GetWorldPosition(const glm::vec3& vector3, const Cam& cam, engine::LayerMask Mask) {
    return GetWorldPosition(engine::Ray(cam.ScreenPointToRay(vector3)), Mask);
  }
  // The transform of the collider hit, or null. Valid for the current call.
  static engine::Transform* GetWorldObject(const engine::Ray& ray, engine::LayerMask mask);
  template <class Cam>
    requires kIsScreenRayCamera<Cam>
  static engine::Transform* GetWorldObject(const glm::vec3& vec3, const Cam& cam, engine::LayerMask mask) {
    return GetWorldObject(engine::Ray(cam.ScreenPointToRay(vec3)), mask);
  }

  // The push direction from a point `yMinus` below the main object, scaled by `force`.
  static glm::vec3 GetHitPosition(const glm::vec3& mainObj, const glm::vec3& objectToPush, float yMinus, float force);

  // Centre of the box around the world positions of a group of components (pointers or
  // Refs; transforms and scene objects count too). Members that are unset or destroyed
  // are left out; a group with no member left gives the zero vector.
  template <class Range>
  static glm::vec3 FindCenterInGroup(const Range& ObjectGroup) {
    bool any = false;
    glm::vec3 low(0.0f), high(0.0f);
    for (const auto& member : ObjectGroup) {
      const auto* object = Resolve(member);
      if (!object) continue;
      const glm::vec3 p = WorldPositionOf(*object);
      low = any ? glm::min(low, p) : p;
      high = any ? glm::max(high, p) : p;
      any = true;
    }
    return any ? (low + high) * 0.5f : glm::vec3(0.0f);
  }

  static void ResizeObject(engine::Transform& objToEnlarge, float Size);
  // A snapshot of the direct children in child order; later changes to the children
  // do not change it.
  static std::vector<engine::Ref<engine::Transform>> GetAllChilrenOnTransform(const engine::Transform& transform);
  // While the app plays, destroys the scene object of every direct child, last child
  // first; each goes at the end of the frame. Outside play it does nothing.
  static void DestroyAllChildren(engine::Transform& transform);

  // Characters: a letter is a Unicode letter, a digit a Unicode decimal digit. Text is
  // UTF-8 and judged by its 16-bit units, so a character outside the Basic
  // Multilingual Plane (a surrogate pair) is neither. The empty text passes each test.
  static bool IsAllLetters(std::string_view s);
  static bool IsAllDigits(std::string_view s);
  static bool IsAllLettersOrDigits(std::string_view s);
  // The number that a text of digits spells (any script's decimal digits), the
  // nearest 32-bit real to it (infinity past the largest); 0 for any other text.
  static float IsFloat(std::string_view s);

 private:
  template <class T>
  static const T* Resolve(const engine::Ref<T>& member) {
    return member.get();
  }
  template <class T>
  static const T* Resolve(T* member) {
    return member;
  }
  template <class T>
    requires std::is_class_v<T>
  static const T* Resolve(const T& member) {
    return &member;
  }
  static glm::vec3 WorldPositionOf(const engine::Component& c);
  static glm::vec3 WorldPositionOf(const engine::Transform& t) { return t.position(); }
  static glm::vec3 WorldPositionOf(const engine::SceneObject& o) { return o.transform().position(); }
};

}  // namespace Base
