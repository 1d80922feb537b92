/*
 * Resolves sky colours from the component's own material or a shared fallback, and finds the
 * current World's sky through its RenderScene.
 */
#include "engine/render/sky.h"

#include "engine/core/world.h"

namespace engine {

const Material& Sky::DefaultMaterial() {
  // Built on first use and kept until the program ends, so the returned reference stays valid.
  static const Material day = Material::SkyGradient(HexColor("#6EC6F5"), HexColor("#E9F7FF"));
  return day;
}

glm::vec4 Sky::topColor() const { return material_ ? material_->color() : DefaultMaterial().color(); }

glm::vec4 Sky::horizonColor() const {
  return material_ ? material_->horizonColor() : DefaultMaterial().horizonColor();
}

// Null without a current World or a RenderScene in it.
Sky* Sky::current() {
  World* w = World::Current();
  auto* scene = w ? w->FindSystem<RenderScene>() : nullptr;
  return scene ? scene->CurrentSky() : nullptr;
}

void Sky::Fields(FieldList<Sky>& f) {
  // Uses the setter because material_ is private.
  f.AddSetter<std::shared_ptr<const Material>>("material",
                                               [](Sky& s, std::shared_ptr<const Material> m) { s.SetMaterial(std::move(m)); });
  f.Add("fog", &Sky::fog);
  f.Add("fogStart", &Sky::fogStart);
  f.Add("fogEnd", &Sky::fogEnd);
}

}  // namespace engine

BEELINE_COMPONENT(engine::Sky, "Sky");
