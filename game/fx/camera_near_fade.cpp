/*
 * Turns the main camera's distance into a visibility from 0 to 1 after each frame's updates and
 * scales the alpha of the gathered renderers by it. Apply records their original state as
 * visibility leaves 1 and writes it back on the return to 1. Prepare must run before a fade, since
 * Apply touches only the renderers it gathered.
 */
#include "game/fx/camera_near_fade.h"

#include <algorithm>

#include <glm/glm.hpp>

#include "engine/core/registry.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"

namespace {
void Collect(engine::Transform& t, std::vector<engine::Ref<engine::MeshRenderer>>& out) {
  if (auto* r = t.gameObject().GetComponent<engine::MeshRenderer>()) out.emplace_back(r);
  for (engine::Transform* child : t.children()) Collect(*child, out);
}
}  // namespace

void CameraNearFade::Fields(engine::FieldList<CameraNearFade>& f) {
  f.Add("hidden", &CameraNearFade::hidden).Add("clear", &CameraNearFade::clear);
}

float CameraNearFade::VisibleAt(float distance) const {
  // Without a positive span the division below could be by zero, so the fade becomes a hard step
  // at `hidden`.
  if (!(clear > hidden)) return distance > hidden ? 1.0f : 0.0f;
  // With 1.5 and 4, distance 2.125 gives u = 0.25 and a result of about 0.16.
  const float u = std::clamp((distance - hidden) / (clear - hidden), 0.0f, 1.0f);
  return u * u * (3.0f - 2.0f * u);
}

void CameraNearFade::Start() { Prepare(); }

void CameraNearFade::Prepare() {
  renderers_.clear();
  Collect(transform(), renderers_);
  faded_.reserve(renderers_.size());
}

void CameraNearFade::LateUpdate() {
  const engine::Camera* camera = engine::Camera::main();
  const float shown = camera ? VisibleAt(glm::distance(camera->transform().position(), transform().position())) : 1.0f;
  Apply(shown);
}

void CameraNearFade::OnDisable() { Apply(1.0f); }

void CameraNearFade::Apply(float shown) {
  if (shown == visible_) return;
  // `visible_` still holds the previous value here; recording during a fade would keep already
  // faded alphas as originals.
  if (visible_ >= 1.0f) {
    // A fade begins: what each renderer was is kept to be put back.
    faded_.clear();
    for (auto& ref : renderers_)
      if (engine::MeshRenderer* r = ref.get())
        faded_.push_back({ref, r->material().color().a, r->material().forceTransparent(), r->enabled()});
  }
  visible_ = shown;
  for (Faded& f : faded_) {
    engine::MeshRenderer* r = f.renderer.get();
    if (!r) continue;
    engine::Material& m = r->material();
    glm::vec4 colour = m.color();
    if (shown >= 1.0f) {
      colour.a = f.alpha;
      m.SetColor(colour);
      m.SetForceTransparent(f.transparent);
      r->SetEnabled(f.enabled);
      continue;
    }
    // Scaled from the recorded alpha, so repeated frames don't compound: 0.8 at half visibility
    // stays 0.4.
    colour.a = f.alpha * shown;
    m.SetColor(colour);
    m.SetForceTransparent(true);
    r->SetEnabled(f.enabled && shown > 0.0f);
  }
  if (shown >= 1.0f) faded_.clear();
}

BEELINE_COMPONENT(CameraNearFade, "CameraNearFade");
