/*
 * Locks the weakly held renderer for the whole frame, and copies the stats after the overlay so
 * its drawing can count in them.
 */
#include "engine/render/render_system.h"

namespace engine {

void RenderSystem::SetTarget(std::weak_ptr<GlRenderer> renderer, glm::ivec2 size) {
  renderer_ = std::move(renderer);
  size_ = size;
}

void RenderSystem::OnRender(World& world) {
  auto renderer = renderer_.lock();
  if (!renderer) return;
  renderer->Execute(planner_.Plan(world, size_, view_));
  if (overlay_) overlay_(world, *renderer, size_);
  stats_ = renderer->stats();
  ++frames_;
}

}  // namespace engine
