#pragma once
#include <memory>

#include "engine/camera/lens_settings.h"
#include "engine/core/component.h"
#include "engine/core/enum_names.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace engine {

class VirtualCamera;
class Camera;

BEELINE_ENUM(CameraBlendCurve, int, EaseInOut, Linear, Cut)

// Sits on the real camera and shows the live virtual camera: when another camera becomes
// live it blends from what is on screen now to the new camera over `defaultBlend` seconds
// (eased in and out), then follows it exactly. A change during a blend starts a new blend
// from the blend in progress, which keeps moving, so the view never jumps. It writes its
// object's transform and, when the object has one, the Camera's lens.
// Authored: {"type": "CameraBrain", "defaultBlend": 0.8, "blendCurve": "EaseInOut"}
class CameraBrain : public Component {
 public:
  CameraBrain();
  ~CameraBrain() override;

  float defaultBlend = 0.8f;  // seconds; 0 cuts
  CameraBlendCurve blendCurve = CameraBlendCurve::EaseInOut;

  static void Fields(FieldList<CameraBrain>& f);

  // The camera being shown or blended to; null before any camera was live.
  VirtualCamera* ActiveVirtualCamera() const { return active_.get(); }
  bool IsBlending() const { return blend_ != nullptr; }
  // 0..1 through the current blend (eased), 1 when not blending.
  float BlendWeight() const;
  // What the brain wrote this frame.
  const CameraState& OutputState() const { return output_; }

  // One frame of the brain; the camera system calls it after the cameras have moved.
  void UpdateBrain(VirtualCamera* live, float dt);

  void OnEnable() override;
  void OnDisable() override;

  struct Blend;
  struct Source;

 private:
  void Write(const CameraState& state);

  Ref<VirtualCamera> active_;
  std::unique_ptr<Blend> blend_;
  CameraState output_;
  bool hasOutput_ = false;
  Ref<Camera> lens_;  // the object's Camera, found once and looked for again once gone
};

}  // namespace engine
