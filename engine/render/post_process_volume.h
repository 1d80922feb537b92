#pragma once
#include <memory>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/render/render_scene.h"

namespace engine {

// One effect of a post-processing profile.
class PostProcessEffect {
 public:
  virtual ~PostProcessEffect() = default;
  bool active = true;
};

// Darkens the screen towards its edges. Intensity 0 shows nothing; 1 leaves the centre
// as it is and closes in to the colour at the corners.
class Vignette : public PostProcessEffect {
 public:
  float intensity() const { return intensity_; }
  void SetIntensity(float v);  // clamped to 0..1; NaN reads as 0
  float smoothness() const { return smoothness_; }
  void SetSmoothness(float v);  // clamped to 0.01..1: how soft the inner edge is
  glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};

 private:
  float intensity_ = 0.0f;
  float smoothness_ = 0.4f;
};

// The effects of a volume, at most one of each kind.
class PostProcessProfile {
 public:
  // The effect of kind E, or nothing when the profile has none.
  template <class E>
  E* TryGetSettings() const {
    for (auto& e : effects_)
      if (auto* t = dynamic_cast<E*>(e.get())) return t;
    return nullptr;
  }
  template <class E>
  E& AddSettings() {
    if (auto* existing = TryGetSettings<E>()) return *existing;
    effects_.push_back(std::make_unique<E>());
    return static_cast<E&>(*effects_.back());
  }
  template <class E>
  void RemoveSettings() {
    std::erase_if(effects_, [](auto& e) { return dynamic_cast<E*>(e.get()) != nullptr; });
  }

 private:
  std::vector<std::unique_ptr<PostProcessEffect>> effects_;
};

// A global post-processing volume: its profile's effects apply to the whole screen.
// Authored: {"type": "PostProcessVolume",
//            "vignette": {"intensity": 0, "smoothness": 0.4, "color": "#000000"}}
// (without "vignette" the profile holds no vignette effect).
class PostProcessVolume : public Component {
 public:
  // While active and enabled it is listed in its World's RenderScene.
  void OnEnable() override { RenderScene::Enter(*this); }
  void OnDisable() override { RenderScene::Leave(*this); }
  std::uint64_t renderOrder() const { return renderOrder_; }

  float weight = 1.0f;
  PostProcessProfile& profile() { return profile_; }
  const PostProcessProfile& profile() const { return profile_; }

  struct VignetteData {
    float intensity = 0.0f;
    float smoothness = 0.4f;
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};
    static void Fields(FieldList<VignetteData>& f);
  };
  static void Fields(FieldList<PostProcessVolume>& f);

 private:
  PostProcessProfile profile_;
  std::uint64_t renderOrder_ = NextRenderOrder();
};

}  // namespace engine
