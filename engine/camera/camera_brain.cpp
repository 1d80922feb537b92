#include "engine/camera/camera_brain.h"

#include <algorithm>

#include "engine/camera/camera_system.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace engine {

// What a blend starts from: a camera that keeps moving, or a blend still in progress.
// A source whose camera is gone holds its last state.
struct CameraBrain::Source {
  Ref<VirtualCamera> camera;
  std::unique_ptr<Blend> blend;
  CameraState last;
  CameraState Evaluate(float dt);
};

struct CameraBrain::Blend {
  Source from;
  Ref<VirtualCamera> to;
  CameraState toLast;
  float elapsed = 0.0f;
  float duration = 1.0f;
  CameraBlendCurve curve = CameraBlendCurve::EaseInOut;
  float Weight() const {
    float t = std::clamp(duration > 0.0f ? elapsed / duration : 1.0f, 0.0f, 1.0f);
    return curve == CameraBlendCurve::EaseInOut ? t * t * (3.0f - 2.0f * t) : t;
  }
  bool Done() const { return elapsed >= duration - 1e-4f; }  // float sums of dt fall just short
  CameraState Evaluate(float dt) {
    elapsed += dt;
    CameraState a = from.Evaluate(dt);
    if (VirtualCamera* cam = to.get()) toLast = cam->State();
    return LerpCameraState(a, toLast, Weight());
  }
  int Depth() const { return from.blend ? 1 + from.blend->Depth() : 1; }
};

CameraState CameraBrain::Source::Evaluate(float dt) {
  if (blend) {
    last = blend->Evaluate(dt);
    if (blend->Done()) {
      camera = blend->to;
      blend.reset();
    }
  } else if (VirtualCamera* cam = camera.get()) {
    last = cam->State();
  }
  return last;
}

namespace {
// Blends interrupted again and again nest; past this depth the oldest freezes in place.
constexpr int kMaxBlendDepth = 4;
}  // namespace

CameraBrain::CameraBrain() = default;
CameraBrain::~CameraBrain() = default;

void CameraBrain::Fields(FieldList<CameraBrain>& f) {
  f.Add("defaultBlend", &CameraBrain::defaultBlend).Add("blendCurve", &CameraBrain::blendCurve);
}

void CameraBrain::OnEnable() { world().System<CameraSystem>().Add(*this); }

void CameraBrain::OnDisable() {
  if (auto* system = world().FindSystem<CameraSystem>()) system->Remove(*this);
}

float CameraBrain::BlendWeight() const { return blend_ ? blend_->Weight() : 1.0f; }

void CameraBrain::UpdateBrain(VirtualCamera* live, float dt) {
  if (live && live != active_.get()) {
    bool cut = !hasOutput_ || defaultBlend <= 0.0f || blendCurve == CameraBlendCurve::Cut;
    if (cut) {
      blend_.reset();
    } else {
      auto next = std::make_unique<Blend>();
      if (blend_) {
        if (blend_->Depth() >= kMaxBlendDepth) {
          next->from.last = output_;  // frozen where the view is now
        } else {
          next->from.blend = std::move(blend_);
        }
      } else if (active_) {
        next->from.camera = active_;
        next->from.last = active_->State();
      } else {
        next->from.last = output_;
      }
      next->to = live;
      next->toLast = live->State();
      next->duration = defaultBlend;
      next->curve = blendCurve;
      blend_ = std::move(next);
    }
    active_ = live;
  }
  if (blend_) {
    CameraState state = blend_->Evaluate(dt);
    if (blend_->Done()) blend_.reset();
    Write(state);
  } else if (VirtualCamera* cam = active_.get()) {
    Write(cam->State());
  }
  // No camera at all: the view stays where it was.
}

void CameraBrain::Write(const CameraState& state) {
  output_ = state;
  hasOutput_ = true;
  Transform& t = transform();
  t.SetPosition(state.position);
  t.SetRotation(state.rotation);
  Camera* cam = lens_.get();
  if (!cam || cam->isDestroyRequested()) lens_ = cam = GetComponent<Camera>();
  if (cam) {
    cam->fieldOfView = state.lens.fieldOfView;
    cam->nearClipPlane = state.lens.nearClipPlane;
    cam->farClipPlane = state.lens.farClipPlane;
  }
}

}  // namespace engine

BEELINE_COMPONENT(engine::CameraBrain, "CameraBrain");
