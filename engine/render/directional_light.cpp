/*
 * Derives the light's unit direction from its transform on each call, so turning the object turns
 * the light, and registers the component with its authored fields.
 */
#include "engine/render/directional_light.h"

#include "engine/core/scene_object.h"

namespace engine {

glm::vec3 DirectionalLight::direction() const { return glm::normalize(transform().forward()); }

void DirectionalLight::Fields(FieldList<DirectionalLight>& f) {
  f.Add("color", &DirectionalLight::color);
  f.Add("intensity", &DirectionalLight::intensity);
  f.Add("ambient", &DirectionalLight::ambient);
  f.Add("ambientColor", &DirectionalLight::ambientColor);
}

}  // namespace engine

BEELINE_COMPONENT(engine::DirectionalLight, "DirectionalLight");
