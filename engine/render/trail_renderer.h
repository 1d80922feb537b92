#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"

namespace engine {

// One point of a trail as the renderer draws it (a ribbon through the points, each as
// wide as its `width`, facing the camera). `age` is seconds since it was laid.
struct TrailPoint {
  glm::vec3 position{0.0f};
  float width = 1.0f;
  glm::vec4 color{1.0f};
  float age = 0.0f;
};

// A streak left behind a moving object. While `emitting`, a point is laid whenever the
// object has moved `minVertexDistance` from the last one; every point lives `time`
// seconds. Width and colour run from start (the newest end, at the object) to end (the
// oldest) by age over `time`, so shortening `time` shortens and thins the trail at once.
// Authored: {"type": "TrailRenderer", "emitting": true, "time": 1, "startWidth": 0.5,
//            "endWidth": 0, "minVertexDistance": 0.1, "startColor": "#FFFFFFCC",
//            "endColor": "#FFFFFF00"}
class TrailRenderer : public Component {
 public:
  bool emitting = true;
  float time = 5.0f;
  float startWidth = 1.0f;
  float endWidth = 1.0f;
  float minVertexDistance = 0.1f;
  glm::vec4 startColor{1.0f};
  glm::vec4 endColor{1.0f};

  static void Fields(FieldList<TrailRenderer>& f);

  // The drawable points, newest first; while emitting the first one is at the object.
  const std::vector<TrailPoint>& Points() const { return drawn_; }
  std::size_t positionCount() const { return drawn_.size(); }
  void Clear();

  void Start() override;
  void LateUpdate() override;
  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override {
    RenderScene::Leave(*this);
    Clear();
  }
  std::uint64_t renderOrder() const { return renderOrder_; }

 private:
  struct Laid {
    glm::vec3 position;
    double born;
  };
  void Refresh(double now);

  std::vector<Laid> laid_;  // oldest first
  std::vector<TrailPoint> drawn_;
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
