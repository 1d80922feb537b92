/*
 * Drives a world tick by tick and checks which virtual camera the brain shows and how the view
 * gets from one to the next. Tests switch cameras by changing priorities, and the next tick picks
 * the new one and starts a blend whose first step is that same tick. Position and field of view
 * are read from the object that holds both the brain and the real camera. A second, simpler
 * implementation of the blending runs beside the brain in one test and must agree with it exactly,
 * frame by frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/camera/camera_brain.h"
#include "engine/camera/camera_system.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"

using namespace engine;

namespace {
constexpr float kDt = 0.02f;

// A starts live with priority 15, while B and C wait at 9. They are created in the order A, B, C,
// which decides ties in priority. The world owns the components; the pointers only refer to them.
struct BrainFixture : ::testing::Test {
  World world;
  CameraBrain* brain = nullptr;
  Camera* real = nullptr;
  VirtualCamera* a = nullptr;
  VirtualCamera* b = nullptr;
  VirtualCamera* c = nullptr;

  VirtualCamera* Vcam(const char* name, glm::vec3 at, int priority, float fov) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    auto& v = o.AddComponent<VirtualCamera>();
    v.priority = priority;
    v.lens.fieldOfView = fov;
    return &v;
  }
  void SetUp() override {
    SceneObject& cam = world.CreateObject("Main Camera");
    real = &cam.AddComponent<Camera>();
    brain = &cam.AddComponent<CameraBrain>();
    brain->defaultBlend = 1.0f;
    a = Vcam("A", {0, 0, 0}, 15, 60);
    b = Vcam("B", {10, 0, 0}, 9, 40);
    c = Vcam("C", {0, 10, 0}, 9, 80);
  }
  void Run(float seconds) {
    // Rounded, because a quotient such as 0.22 / 0.02 may land just under 11 in floating point,
    // and cutting it off would lose a tick.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) world.Tick(kDt);
  }
  glm::vec3 Pos() { return brain->transform().position(); }
};
}  // namespace

TEST_F(BrainFixture, TheHighestPriority_IsLive_AndIsShownAtOnceAtFirst) {
  world.Tick(kDt);
  EXPECT_EQ(brain->ActiveVirtualCamera(), a);
  EXPECT_FALSE(brain->IsBlending()) << "nothing was on screen to blend from";
  EXPECT_EQ(Pos(), glm::vec3(0, 0, 0));
  EXPECT_FLOAT_EQ(real->fieldOfView, 60.0f);
  // Equal priorities: the one enabled last wins.
  b->priority = 15;
  // Turning it off and on makes B the most recently enabled of the three.
  b->gameObject().SetActive(false);
  b->gameObject().SetActive(true);
  world.Tick(kDt);
  EXPECT_EQ(brain->ActiveVirtualCamera(), b);
}

TEST_F(BrainFixture, ASwitch_BlendsEasedInAndOut_OverTheBlendTime) {
  world.Tick(kDt);
  a->priority = 9;
  b->priority = 15;
  world.Tick(kDt);
  EXPECT_TRUE(brain->IsBlending());
  Run(0.22f);  // the switching frame already counts: 0.24 s into the blend
  // Smoothstep, t * t * (3 - 2t) with a blend time of 1 s. At 0.24 it is about 0.145, so x is near
  // 1.45 where a linear blend would show 2.4, and the field of view is near 57.1.
  float eased = 0.24f * 0.24f * (3 - 2 * 0.24f);
  EXPECT_NEAR(Pos().x, 10.0f * eased, 0.01f) << "slow at the start";
  EXPECT_NEAR(real->fieldOfView, 60.0f - 20.0f * eased, 0.01f);
  Run(0.26f);  // half way
  EXPECT_NEAR(Pos().x, 5.0f, 0.01f);
  Run(0.5f);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(Pos(), glm::vec3(10, 0, 0));
  EXPECT_FLOAT_EQ(real->fieldOfView, 40.0f);
}

TEST_F(BrainFixture, ASwitchDuringABlend_ContinuesFromTheViewOnScreen) {
  world.Tick(kDt);
  a->priority = 9;
  b->priority = 15;
  // 24 ticks bring the blend to 0.48 s and the next one to 0.5 s, where smoothstep is steepest:
  // about 0.3 units a frame over the 10 units from A to B. The switch then comes at top speed,
  // when a restart from either camera would show as a jump of several units.
  Run(0.48f);
  glm::vec3 earlier = Pos();
  world.Tick(kDt);
  glm::vec3 before = Pos();
  b->priority = 9;
  c->priority = 15;
  world.Tick(kDt);
  EXPECT_LT(glm::length(Pos() - before), 1.2f * glm::length(before - earlier))
      << "no jump when the live camera changes mid-blend: the view moves no faster than it did";
  Run(1.2f);
  EXPECT_EQ(Pos(), glm::vec3(0, 10, 0));
  EXPECT_FALSE(brain->IsBlending());
}

TEST_F(BrainFixture, ABlendFollowsMovingCameras_AndACutIsImmediate) {
  world.Tick(kDt);
  a->priority = 9;
  b->priority = 15;
  world.Tick(kDt);
  // The end point has to be read afresh each frame. A target stored at the switch would bring the
  // view to x = 10.
  b->transform().SetPosition({20, 0, 0});  // the target camera moves during the blend
  Run(1.1f);
  EXPECT_EQ(Pos(), glm::vec3(20, 0, 0));
  brain->blendCurve = CameraBlendCurve::Cut;
  b->priority = 9;
  c->priority = 15;
  world.Tick(kDt);
  EXPECT_EQ(Pos(), glm::vec3(0, 10, 0));
}

TEST_F(BrainFixture, ManyQuickSwitches_StayBoundedAndSettleOnTheLast) {
  world.Tick(kDt);
  VirtualCamera* cams[] = {a, b, c};
  for (int i = 0; i < 40; ++i) {
    // All are lowered before one is raised, so a single camera holds 15 on each tick.
    for (auto* v : cams) v->priority = 9;
    cams[i % 3]->priority = 15;
    world.Tick(kDt);
  }
  // Blends last 1 s and the switches came every 0.02 s, so none of them had time to finish. From
  // here the last one can run out.
  Run(1.5f);
  EXPECT_EQ(brain->ActiveVirtualCamera(), cams[39 % 3]);
  EXPECT_EQ(Pos(), cams[39 % 3]->transform().position());
}

TEST_F(BrainFixture, WhenTheLiveCameraGoes_TheNextOneTakesOver_AndWithNoneTheViewStays) {
  world.Tick(kDt);
  // The fixture's pointer to A must not be used after this.
  world.Destroy(a->gameObject());
  world.Tick(kDt);
  Run(1.1f);
  EXPECT_EQ(brain->ActiveVirtualCamera(), c) << "of the two at 9, C was enabled last";
  b->gameObject().SetActive(false);
  c->gameObject().SetActive(false);
  glm::vec3 here = Pos();
  Run(0.2f);
  EXPECT_EQ(Pos(), here);
}

namespace {
// The brain's blending as it was first written, each blend owning the one it interrupted:
// the fixed-room stack must show exactly what this shows, frame by frame.
struct NestedBlendModel {
  // Source owns a Blend through a pointer and Blend holds a Source by value, so one has to be
  // declared ahead. Source::Evaluate is defined further down, where Blend is complete.
  struct Blend;
  // What a blend starts from, in one of three forms: a running blend, a camera read live, or, with
  // neither set, the frozen view in `last`.
  struct Source {
    VirtualCamera* camera = nullptr;
    std::unique_ptr<Blend> blend;
    CameraState last;
    CameraState Evaluate(float dt);
  };
  struct Blend {
    Source from;
    VirtualCamera* to = nullptr;
    CameraState toLast;
    float elapsed = 0.0f, duration = 1.0f;
    float Weight() const {
      float t = std::clamp(elapsed / duration, 0.0f, 1.0f);
      return t * t * (3.0f - 2.0f * t);
    }
    // The slack covers rounding: fifty additions of 0.02f may end a hair below 1, and without it
    // the blend could last one frame longer.
    bool Done() const { return elapsed >= duration - 1e-4f; }
    // Advances its own clock and, through the source, the clock of each blend nested inside, so an
    // interrupted blend keeps moving while it fades out.
    CameraState Evaluate(float dt) {
      elapsed += dt;
      CameraState a = from.Evaluate(dt);
      toLast = to->State();
      return LerpCameraState(a, toLast, Weight());
    }
    // Counts the blends along the chain of sources: 1 when nothing was interrupted, 2 after one
    // interruption.
    int Depth() const { return from.blend ? 1 + from.blend->Depth() : 1; }
  };
  VirtualCamera* active = nullptr;
  std::unique_ptr<Blend> blend;
  CameraState output;

  // Expects `active` to be set beforehand and `live` never to be null. A switch wraps the current
  // blend as the source of a new one, then falls through to the evaluation, so the new blend
  // already advances by dt in the frame of the switch.
  void Update(VirtualCamera* live, float dt, float duration) {
    if (live != active) {
      auto next = std::make_unique<Blend>();
      if (blend) {
        // At the limit the old chain is not taken over. The view shown by the previous update
        // becomes a fixed source, and the chain is destroyed when the new blend replaces it.
        if (blend->Depth() >= CameraBrain::kMaxBlendDepth) next->from.last = output;
        else next->from.blend = std::move(blend);
      } else {
        next->from.camera = active;
        next->from.last = active->State();
      }
      next->to = live;
      next->toLast = live->State();
      next->duration = duration;
      blend = std::move(next);
      active = live;
    }
    if (blend) {
      output = blend->Evaluate(dt);
      if (blend->Done()) blend.reset();
    } else {
      output = active->State();
    }
  }
};

CameraState NestedBlendModel::Source::Evaluate(float dt) {
  if (blend) {
    last = blend->Evaluate(dt);
    // A finished inner blend gives way to the camera it led to. This frame still returns the
    // blend's own result; the camera is read directly from the next frame on, and the depth
    // shrinks by one.
    if (blend->Done()) {
      camera = blend->to;
      blend.reset();
    }
  } else if (camera) {
    last = camera->State();
  }
  return last;
}

void ExpectSameState(const CameraState& got, const CameraState& want, int frame) {
  EXPECT_EQ(got.position, want.position) << "frame " << frame;
  EXPECT_EQ(got.rotation, want.rotation) << "frame " << frame;
  EXPECT_EQ(got.lens, want.lens) << "frame " << frame;
}
}  // namespace

// Switches every few frames, so that blends are interrupted one, two, three, four and more
// times over, while every camera moves and turns: up to the deepest nesting the view is the
// nested blends' to the bit, past it the oldest part freezes where the view was, and once the
// switching stops the view settles on the last camera.
TEST_F(BrainFixture, InterruptedBlends_UpToTheDeepestNesting_ShowWhatNestedBlendsShow) {
  world.Tick(kDt);
  NestedBlendModel model;
  model.active = a;
  model.output = a->State();
  VirtualCamera* cams[] = {a, b, c};
  // A blend takes 50 ticks, so only the gaps of 60 and 80 let one finish. The run of ones stacks
  // up interruptions faster than they can end.
  const int gaps[] = {7, 3, 2, 2, 2, 30, 4, 1, 1, 1, 1, 1, 1, 9, 5, 60, 2, 3, 2, 1, 2, 80};
  int frame = 0, next = 0, live = 0, deepest = 0;  // the frames of each gap show `live`
  for (int gap : gaps) {
    next += gap;
    for (; frame < next; ++frame) {
      for (int i = 0; i < 3; ++i) {
        float t = static_cast<float>(frame) * 0.05f + static_cast<float>(i);
        cams[i]->transform().SetLocalPositionAndRotation(glm::vec3(10.0f * i + std::sin(t), std::cos(t), 0.3f * t),
                                                    Transform::Euler(glm::vec3(10.0f * t, 40.0f * i + 5.0f * t, 0)));
      }
      world.Tick(kDt);
      // The model is told which camera the brain chose, so the comparison covers blending and not
      // the choice by priority.
      model.Update(brain->ActiveVirtualCamera(), kDt, brain->defaultBlend);
      ExpectSameState(brain->OutputState(), model.output, frame);
      EXPECT_EQ(brain->IsBlending(), model.blend != nullptr) << "frame " << frame;
      EXPECT_EQ(brain->BlendDepth(), model.blend ? model.blend->Depth() : 0) << "frame " << frame;
      EXPECT_LE(brain->BlendDepth(), CameraBrain::kMaxBlendDepth);
      deepest = std::max(deepest, brain->BlendDepth());
    }
    for (auto* v : cams) v->priority = 9;
    // Moves on by 1 after an even gap and by 2 after an odd one, never by 0 or 3, so the live
    // camera changes each time.
    live = (live + 1 + gap % 2) % 3;
    cams[live]->priority = 15;
  }
  EXPECT_EQ(deepest, CameraBrain::kMaxBlendDepth) << "the sequence reaches the deepest nesting and past it";
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_EQ(Pos(), brain->ActiveVirtualCamera()->transform().position());
}

// The brain writes its object's local placement through its parent's inverse, kept while
// the parent stands: a parent that moves, or a new parent, is taken up at once, to the bit
// of what Transform::SetPosition and SetRotation would have written.
TEST_F(BrainFixture, UnderAMovingOrNewParent_TheBrainWritesTheShownPlacement) {
  SceneObject& rig = world.CreateObject("Rig");
  SceneObject& other = world.CreateObject("Other rig");
  other.transform().SetPosition({3, -1, 2});
  ASSERT_TRUE(brain->transform().SetParent(&rig.transform()));
  for (int i = 0; i < 30; ++i) {
    const float t = static_cast<float>(i);
    a->transform().SetPosition({t, 0.5f * t, 2});
    // The parent moves on every fourth frame and stands still in between, so both a fresh and a
    // kept inverse are exercised.
    if (i % 4 == 0) {
      rig.transform().SetPosition({0, t, -t});
      rig.transform().SetRotation(Transform::Euler({t, 2 * t, 0}));
    }
    // Neither 13 nor 21 is a multiple of 4, so the change of parent is the only hint that the
    // inverse is out of date. While the brain is under the other rig, the first one moves at
    // frames 16 and 20, so an inverse remembered from before frame 13 would be wrong on return.
    if (i == 13) ASSERT_TRUE(brain->transform().SetParent(&other.transform()));
    if (i == 21) ASSERT_TRUE(brain->transform().SetParent(&rig.transform()));
    world.Tick(kDt);
    const Transform& parent = *brain->transform().parent();
    const CameraState& shown = brain->OutputState();
    EXPECT_EQ(brain->transform().localPosition(), glm::vec3(parent.worldToLocalMatrix() * glm::vec4(shown.position, 1.0f))) << i;
    EXPECT_EQ(brain->transform().localRotation(), glm::normalize(glm::inverse(parent.rotation()) * shown.rotation)) << i;
  }
}
