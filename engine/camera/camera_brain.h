#pragma once
#include <array>

#include "engine/camera/kept_parent_inverse.h"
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

  // Blends interrupted again and again nest up to this depth; a switch past it freezes
  // the view where it is on screen and blends from there.
  static constexpr int kMaxBlendDepth = 4;

  // The camera being shown or blended to; null before any camera was live.
  VirtualCamera* ActiveVirtualCamera() const { return active_.get(); }
  bool IsBlending() const { return depth_ > 0; }
  // How many blends are nested now (0 when not blending, at most kMaxBlendDepth).
  int BlendDepth() const { return depth_; }
  // 0..1 through the current blend (eased), 1 when not blending.
  float BlendWeight() const;
  // What the brain wrote this frame.
  const CameraState& OutputState() const { return output_; }

  // One frame of the brain; the camera system calls it after the cameras have moved.
  void UpdateBrain(VirtualCamera* live, float dt);

  void OnEnable() override;
  void OnDisable() override;

  // One blend toward a camera; what it blends from is the blend below it in the stack,
  // or the source for the lowest one.
  struct Blend {
    Ref<VirtualCamera> to;
    CameraState toLast;
    float elapsed = 0.0f;
    float duration = 1.0f;
    CameraBlendCurve curve = CameraBlendCurve::EaseInOut;
    float Weight() const;
    bool Done() const { return elapsed >= duration - 1e-4f; }  // float sums of dt fall just short
  };
  // What the lowest blend starts from: a camera that keeps moving, or, once it is gone
  // (or for a frozen view), its last state.
  struct Source {
    Ref<VirtualCamera> camera;
    CameraState last;
  };

 private:
  void StartBlend(VirtualCamera& live);
  CameraState EvaluateBlends(float dt);
  void Write(const CameraState& state);

  Ref<VirtualCamera> active_;
  // The nested blends in fixed room, oldest first: a switch allocates nothing.
  Source source_;
  std::array<Blend, kMaxBlendDepth> blends_{};
  int depth_ = 0;
  CameraState output_;
  bool hasOutput_ = false;
  Ref<Camera> lens_;
  KeptParentInverse placement_;  // the object's Camera, found once and looked for again once gone
};

}  // namespace engine
