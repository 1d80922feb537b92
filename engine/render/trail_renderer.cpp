#include "engine/render/trail_renderer.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

void TrailRenderer::Fields(FieldList<TrailRenderer>& f) {
  f.Add("emitting", &TrailRenderer::emitting)
      .Add("time", &TrailRenderer::time)
      .Add("startWidth", &TrailRenderer::startWidth)
      .Add("endWidth", &TrailRenderer::endWidth)
      .Add("minVertexDistance", &TrailRenderer::minVertexDistance)
      .Add("startColor", &TrailRenderer::startColor)
      .Add("endColor", &TrailRenderer::endColor);
}

void TrailRenderer::Clear() {
  laid_.clear();
  drawn_.clear();
}

// Room for a point at every frame of 60 a second over the trail's time, or over a second
// when less is authored (the game lengthens trails as they start), so that a trail
// growing to its length allocates nothing in a level's frames.
void TrailRenderer::Start() {
  const std::size_t points = static_cast<std::size_t>(std::clamp(time, 1.0f, 60.0f) * 60.0f) + 2;
  laid_.reserve(points);
  drawn_.reserve(points + 1);
}

void TrailRenderer::LateUpdate() {
  double now = Time::timeAsDouble;
  // A trail that lays nothing leaves its object's world place unread (it lies under a
  // moving bee, so that read is most of the frame's work here).
  if (emitting && time > 0.0f) {
    glm::vec3 here = transform().position();
    if (laid_.empty() || glm::length(here - laid_.back().position) >= std::max(minVertexDistance, 0.0f)) laid_.push_back({here, now});
  }
  if (laid_.empty() && drawn_.empty()) return;  // nothing laid, nothing drawn: Refresh would leave both so
  Refresh(now);
}

void TrailRenderer::Refresh(double now) {
  double life = std::max(static_cast<double>(time), 0.0);
  auto firstAlive = std::find_if(laid_.begin(), laid_.end(), [&](const Laid& p) { return now - p.born <= life; });
  laid_.erase(laid_.begin(), firstAlive);
  drawn_.clear();
  auto point = [&](const glm::vec3& pos, double age) {
    float k = life > 0.0 ? static_cast<float>(std::clamp(age / life, 0.0, 1.0)) : 1.0f;
    drawn_.push_back({pos, glm::mix(startWidth, endWidth, k), glm::mix(startColor, endColor, k), static_cast<float>(age)});
  };
  if (emitting && !laid_.empty()) {
    glm::vec3 here = transform().position();
    if (here != laid_.back().position) point(here, 0.0);
  }
  for (auto it = laid_.rbegin(); it != laid_.rend(); ++it) point(it->position, now - it->born);
}

}  // namespace engine

BEELINE_COMPONENT(engine::TrailRenderer, "TrailRenderer");
