#include "engine/camera/camera_brain.h"

#include <algorithm>

#include "engine/camera/camera_system.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

namespace engine {

float CameraBrain::Blend::Weight() const {
  float t = std::clamp(duration > 0.0f ? elapsed / duration : 1.0f, 0.0f, 1.0f);
  return curve == CameraBlendCurve::EaseInOut ? t * t * (3.0f - 2.0f * t) : t;
}

CameraBrain::CameraBrain() = default;
CameraBrain::~CameraBrain() = default;

void CameraBrain::Fields(FieldList<CameraBrain>& f) {
  f.Add("defaultBlend", &CameraBrain::defaultBlend).Add("blendCurve", &CameraBrain::blendCurve);
}

void CameraBrain::OnEnable() { world().System<CameraSystem>().Add(*this); }

void CameraBrain::OnDisable() {
  if (auto* system = world().FindSystem<CameraSystem>()) system->Remove(*this);
}

float CameraBrain::BlendWeight() const { return depth_ > 0 ? blends_[static_cast<std::size_t>(depth_ - 1)].Weight() : 1.0f; }

// The new blend goes on top of the stack and starts from the view of the one in progress,
// which keeps moving; past the deepest nesting the view on screen is frozen as its source.
void CameraBrain::StartBlend(VirtualCamera& live) {
  if (depth_ > 0) {
    if (depth_ >= kMaxBlendDepth) {
      source_ = Source{nullptr, output_};
      depth_ = 0;
    }
  } else if (VirtualCamera* from = active_.get()) {
    source_ = Source{from, from->State()};
  } else {
    source_ = Source{nullptr, output_};
  }
  blends_[static_cast<std::size_t>(depth_++)] = Blend{&live, live.State(), 0.0f, defaultBlend, blendCurve};
}

// From the oldest blend up: each blends the view below it toward its camera. A finished
// blend below the top hands its camera to the source, and the blends under it go with it.
CameraState CameraBrain::EvaluateBlends(float dt) {
  CameraState state;
  if (VirtualCamera* cam = source_.camera.get()) source_.last = cam->State();
  state = source_.last;
  for (int k = 0; k < depth_; ++k) {
    Blend& b = blends_[static_cast<std::size_t>(k)];
    b.elapsed += dt;
    if (VirtualCamera* cam = b.to.get()) b.toLast = cam->State();
    state = LerpCameraState(state, b.toLast, b.Weight());
    if (k + 1 < depth_ && b.Done()) {
      source_ = Source{b.to, state};
      const int keep = depth_ - (k + 1);
      for (int i = 0; i < keep; ++i) blends_[static_cast<std::size_t>(i)] = blends_[static_cast<std::size_t>(k + 1 + i)];
      for (int i = keep; i < depth_; ++i) blends_[static_cast<std::size_t>(i)] = Blend{};
      depth_ = keep;
      k = -1;
      continue;
    }
  }
  return state;
}

void CameraBrain::UpdateBrain(VirtualCamera* live, float dt) {
  if (live && live != active_.get()) {
    bool cut = !hasOutput_ || defaultBlend <= 0.0f || blendCurve == CameraBlendCurve::Cut;
    if (cut) {
      depth_ = 0;
    } else {
      StartBlend(*live);
    }
    active_ = live;
  }
  if (depth_ > 0) {
    CameraState state = EvaluateBlends(dt);
    if (blends_[static_cast<std::size_t>(depth_ - 1)].Done()) depth_ = 0;
    Write(state);
  } else if (VirtualCamera* cam = active_.get()) {
    Write(cam->State());
  }
  // No camera at all: the view stays where it was.
}

void CameraBrain::Write(const CameraState& state) {
  output_ = state;
  hasOutput_ = true;
  placement_.Place(transform(), state.position, state.rotation);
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
