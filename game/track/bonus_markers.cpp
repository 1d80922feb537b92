#include "game/track/bonus_markers.h"

#include <string>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/text_mesh.h"
#include "engine/spline/spline_computer.h"
#include "game/scoring/bonus_steps.h"

void BonusMarkers::Fields(engine::FieldList<BonusMarkers>& f) {
  f.Add("width", &BonusMarkers::width).Add("textHeight", &BonusMarkers::textHeight);
}

void BonusMarkers::Start() {
  const engine::SplineComputer* spline = GetComponent<engine::SplineComputer>();
  if (!spline) return;
  for (int step = 1; step <= bonus_steps::kCount; ++step) {
    const engine::SplineSample at = spline->Evaluate(bonus_steps::At(step));
    const glm::quat facing = engine::Transform::LookRotation(at.forward, at.up);
    const std::string multiplier = "x" + std::to_string(bonus_steps::MultiplierOf(step));
    engine::SceneObject& marker = world().CreateObject("Step " + multiplier, &transform());
    marker.transform().SetPosition(at.position);
    marker.transform().SetRotation(facing);
    // The band: flat on the slab, just above it, warmer with each step.
    engine::SceneObject& band = world().CreateObject("Band", &marker.transform());
    band.transform().SetLocalPosition({0.0f, 0.03f, 0.0f});
    band.transform().SetLocalScale({width, 0.04f, 0.8f});
    auto& bandRenderer = band.AddComponent<engine::MeshRenderer>();
    bandRenderer.SetMesh(engine::MeshShape::Box);
    const float warm = static_cast<float>(step - 1) / static_cast<float>(bonus_steps::kCount - 1);
    const glm::vec3 honey(0xF2 / 255.0f, 0x9E / 255.0f, 0x1F / 255.0f), hot(0xE0 / 255.0f, 0x45 / 255.0f, 0x2B / 255.0f);
    bandRenderer.material().SetColor(glm::vec4(glm::mix(honey, hot, warm), 1.0f));
    engine::SceneObject& label = world().CreateObject("Multiplier", &marker.transform());
    // Painted on the slab just beyond the band, reading up the stretch: seen from the
    // camera above and behind, and never standing between it and the bee that stops here.
    label.transform().SetLocalPositionAndRotation({0.0f, 0.06f, textHeight * 0.5f + 1.0f},
                                                  glm::angleAxis(glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    auto& text = label.AddComponent<engine::TextMesh>();
    text.text = multiplier;
    text.size = textHeight;
    // Dark on the pale slab, ringed in cream, so that even the far steps read from the
    // chase camera: white letters on honey faded into it.
    text.color = glm::vec4(glm::mix(honey, hot, warm) * 0.42f, 1.0f);
    text.outline = 0.12f;
    text.outlineColor = glm::vec4(1.0f, 0.97f, 0.86f, 1.0f);
  }
}

BEELINE_COMPONENT(BonusMarkers, "BonusMarkers");
