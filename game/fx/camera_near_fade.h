#pragma once
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
template <class T>
class FieldList;
class MeshRenderer;
}  // namespace engine

// Fades its object out as the main camera comes near it, so the camera never looks
// through the inside of a model that crosses its path: drawn as authored from `clear`
// units away, fading down to nothing at `hidden` (and not drawn nearer than that).
// Its renderers are found in the subtree at Start; their alpha is put back, exactly as
// it was, once the camera is clear again.
//
// Authored: {"type": "CameraNearFade", "hidden": 1.5, "clear": 4}
class CameraNearFade : public engine::Component {
 public:
  float hidden = 1.5f;
  float clear = 4.0f;

  // How much of the object shows at `distance` from the camera (0 to 1).
  float VisibleAt(float distance) const;
  float visible() const { return visible_; }

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  // Finds the renderers below and keeps room to fade them all, so that neither its start
  // nor a fade allocates in a level's frames: Start does it, and a dancer built ahead of
  // the dance has it done then.
  void Prepare();

  static void Fields(engine::FieldList<CameraNearFade>& f);

 private:
  struct Faded {
    engine::Ref<engine::MeshRenderer> renderer;
    float alpha = 1.0f;        // as it was before the fade began
    bool transparent = false;  // its forced transparent pass before the fade
    bool enabled = true;
  };
  void Apply(float visible);

  std::vector<engine::Ref<engine::MeshRenderer>> renderers_;
  std::vector<Faded> faded_;  // filled while a fade is on
  float visible_ = 1.0f;
};
