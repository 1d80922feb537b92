#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/field_codec.h"

namespace engine {

// The optics of a virtual camera, handed to the real camera while it is live.
struct LensSettings {
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.3f;
  float farClipPlane = 1000.0f;
  float dutch = 0.0f;  // roll about the view direction, degrees

  static void Fields(FieldList<LensSettings>& f) {
    f.Add("fieldOfView", &LensSettings::fieldOfView)
        .Add("nearClipPlane", &LensSettings::nearClipPlane)
        .Add("farClipPlane", &LensSettings::farClipPlane)
        .Add("dutch", &LensSettings::dutch);
  }
  friend bool operator==(const LensSettings&, const LensSettings&) = default;
};

// Where a camera is, which way it looks, and through what lens.
struct CameraState {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  LensSettings lens;
};

inline CameraState LerpCameraState(const CameraState& a, const CameraState& b, float t) {
  CameraState out;
  out.position = glm::mix(a.position, b.position, t);
  out.rotation = glm::slerp(a.rotation, b.rotation, t);
  out.lens.fieldOfView = glm::mix(a.lens.fieldOfView, b.lens.fieldOfView, t);
  out.lens.nearClipPlane = glm::mix(a.lens.nearClipPlane, b.lens.nearClipPlane, t);
  out.lens.farClipPlane = glm::mix(a.lens.farClipPlane, b.lens.farClipPlane, t);
  out.lens.dutch = glm::mix(a.lens.dutch, b.lens.dutch, t);
  return out;
}

}  // namespace engine
