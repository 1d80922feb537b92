/*
 * Connects render components to their World's lists and picks the single camera, sky and light a
 * frame uses. Components take a number when made, and the lists sort by it. The pickers pass over
 * components awaiting destruction and return null when none is left.
 */
#include "engine/render/render_scene.h"

#include <atomic>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/directional_light.h"
#include "engine/render/glow.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/post_process_volume.h"
#include "engine/render/sky.h"
#include "engine/render/text_mesh.h"
#include "engine/render/trail_renderer.h"

namespace engine {

std::uint64_t NextRenderOrder() {
  // Relaxed order is enough, as only the number's uniqueness matters.
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

RenderScene& RenderScene::Of(World& world) { return world.System<RenderScene>(); }

template <class T>
void RenderScene::Leave(T& c) {
  // Looks the scene up without creating it, so a component leaving after the scene is gone does
  // nothing.
  if (auto* scene = c.world().template FindSystem<RenderScene>()) scene->template List<T>().Remove(c);
}
// Leave is defined here, so each listed kind needs its own instantiation.
template void RenderScene::Leave(MeshRenderer&);
template void RenderScene::Leave(ParticleSystem&);
template void RenderScene::Leave(TrailRenderer&);
template void RenderScene::Leave(TextMesh&);
template void RenderScene::Leave(Sky&);
template void RenderScene::Leave(DirectionalLight&);
template void RenderScene::Leave(Camera&);
template void RenderScene::Leave(PostProcessVolume&);
template void RenderScene::Leave(Glow&);

namespace {
template <class T>
T* FirstLive(const RenderList<T>& list) {
  for (T* c : list.items())
    if (!c->isDestroyRequested()) return c;
  return nullptr;
}
}  // namespace

Camera* RenderScene::MainCamera() const {
  Camera* best = nullptr;
  for (Camera* c : cameras_.items())
    if (!c->isDestroyRequested() && (!best || c->depth > best->depth)) best = c;
  return best;
}

Sky* RenderScene::CurrentSky() const { return FirstLive(skies_); }
DirectionalLight* RenderScene::Light() const { return FirstLive(lights_); }

}  // namespace engine
