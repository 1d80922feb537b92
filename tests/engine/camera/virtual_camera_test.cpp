/*
 * Sets up targets and virtual cameras in a world, ticks it, and checks where the cameras end up.
 * Two results are kept apart: the transform, which the follow and aim steps write, and the State,
 * which adds noise and lens roll on top of it. Several tests compare a camera with a twin that is
 * read or updated differently and ask for exact equality, so that skipped work may never change
 * what is shown. The order in which components are enabled matters where one camera hangs under
 * another.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/follow_offset.h"
#include "engine/camera/perlin_noise.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/template.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
constexpr float kDt = 0.02f;
// The camera has a body that holds it 8.5 above and 10 behind a target, but it follows nothing
// until a test calls SetFollow.
struct VcamFixture : ::testing::Test {
  World world;
  SceneObject* bee = nullptr;
  VirtualCamera* vcam = nullptr;
  FollowOffset* body = nullptr;
  void SetUp() override {
    bee = &world.CreateObject("Bee");
    SceneObject& o = world.CreateObject("Vcam");
    vcam = &o.AddComponent<VirtualCamera>();
    body = &o.AddComponent<FollowOffset>();
    body->followOffset = {0, 8.5f, -10};
  }
};
}  // namespace

TEST_F(VcamFixture, FollowOffset_StaysBehindAndAbove_TheTargetsHeading) {
  bee->transform().SetPosition({5, 0, 5});
  bee->transform().SetRotation(Transform::Euler({0, 90, 25}));  // heading +X, banked
  vcam->SetFollow(&bee->transform());
  vcam->SetLookAt(&bee->transform());
  world.Tick(kDt);
  glm::vec3 p = vcam->transform().position();
  // Turned by the heading of 90 degrees, the offset (0, 8.5, -10) becomes (-10, 8.5, 0); added to
  // the bee at (5, 0, 5) it gives (-5, 8.5, 5). The 25 degrees of bank must leave no trace.
  EXPECT_NEAR(p.x, -5.0f, 1e-4f);
  EXPECT_NEAR(p.y, 8.5f, 1e-4f) << "the bank does not tilt the offset";
  EXPECT_NEAR(p.z, 5.0f, 1e-4f);
  glm::vec3 toBee = glm::normalize(bee->transform().position() - p);
  EXPECT_NEAR(glm::dot(vcam->transform().forward(), toBee), 1.0f, 1e-5f);
  // Changing the height moves the camera on the next frame.
  body->followOffset.y = 4.0f;
  world.Tick(kDt);
  EXPECT_NEAR(vcam->transform().position().y, 4.0f, 1e-4f);
}

TEST_F(VcamFixture, BindingModes_TurnTheOffsetAsNamed) {
  bee->transform().SetRotation(Transform::Euler({30, 90, 0}));
  vcam->SetFollow(&bee->transform());
  struct Case {
    FollowBinding mode;
    glm::vec3 expected;
  };
  // The bee stands at the origin, so the camera's position is the turned offset itself. World
  // space leaves it alone, world up uses only the heading of 90 degrees, and the full lock applies
  // the pitch of 30 as well.
  glm::vec3 locked = Transform::Euler({30, 90, 0}) * glm::vec3(0, 8.5f, -10);
  for (const Case& c : {Case{FollowBinding::WorldSpace, {0, 8.5f, -10}}, Case{FollowBinding::LockToTargetWithWorldUp, {-10, 8.5f, 0}},
                        Case{FollowBinding::LockToTarget, locked}}) {
    body->bindingMode = c.mode;
    world.Tick(kDt);
    EXPECT_LT(glm::length(vcam->transform().position() - c.expected), 1e-3f) << EnumName(c.mode);
  }
}

TEST_F(VcamFixture, Damping_LagsBehindAMovingTarget_ThenCatchesUp) {
  body->damping = {0, 0, 0.5f};
  vcam->SetFollow(&bee->transform());
  world.Tick(kDt);
  EXPECT_NEAR(vcam->transform().position().z, -10.0f, 1e-4f) << "a new target is taken at once";
  // The camera's goal jumps from z = -10 to z = 0. A decay that leaves 1% after 0.5 s leaves
  // 0.01^0.04, about 0.83, after one tick of 0.02 s, so z should be near -8.3, inside the two
  // bounds below.
  bee->transform().SetPosition({0, 0, 10});
  world.Tick(kDt);
  float z = vcam->transform().position().z;
  EXPECT_GT(z, -10.0f);
  EXPECT_LT(z, -8.0f) << "lags behind";
  for (int i = 0; i < 25; ++i) world.Tick(kDt);  // 0.5 s
  // 1% of the 10 units is the 0.1 allowed here, with a little more for rounding.
  EXPECT_NEAR(vcam->transform().position().z, 0.0f, 0.1f + 1e-3f) << "99 % of the gap closed in the damping time";
}

TEST_F(VcamFixture, Noise_ShakesTheState_NotTheTransform) {
  auto& noise = vcam->gameObject().AddComponent<PerlinNoise>();
  noise.amplitudeGain = 3.0f;
  vcam->transform().SetPosition({1, 2, 3});
  float maxOff = 0.0f;
  for (int i = 0; i < 100; ++i) {
    world.Tick(kDt);
    EXPECT_EQ(vcam->transform().position(), glm::vec3(1, 2, 3));
    // The largest offset over two seconds is kept, because noise passes through zero and a single
    // frame could show almost none.
    maxOff = std::max(maxOff, glm::length(vcam->State().position - glm::vec3(1, 2, 3)));
  }
  EXPECT_GT(maxOff, 0.05f);
  noise.amplitudeGain = 0.0f;
  world.Tick(kDt);
  EXPECT_EQ(vcam->State().position, glm::vec3(1, 2, 3));
}

TEST_F(VcamFixture, LensAndDutch_ReachTheState) {
  vcam->lens.fieldOfView = 45.0f;
  vcam->lens.dutch = 10.0f;
  world.Tick(kDt);
  EXPECT_FLOAT_EQ(vcam->State().lens.fieldOfView, 45.0f);
  // The dutch angle is a roll about the view axis, so it comes back as the z angle of the state's
  // rotation.
  EXPECT_NEAR(Transform::ToEuler(vcam->State().rotation).z, 10.0f, 1e-3f);
}

TEST(VirtualCameraAuthored, ARigTemplate_WiresTargetsBodyAndLens) {
  World world;
  // "#bee" refers to the object with the id "bee" in the same template, so follow and lookAt must
  // be resolved to the instance made from it.
  auto tpl = Template::ParseText(R"({"name": "Rig", "children": [
      {"name": "Bee", "id": "bee", "position": [0, 0, 20]},
      {"name": "Cam", "components": [
        {"type": "VirtualCamera", "priority": 15, "follow": "#bee", "lookAt": "#bee", "lookAtOffset": [0, 0, 6],
         "lens": {"fieldOfView": 55}},
        {"type": "FollowOffset", "followOffset": [0, 8.5, -10], "bindingMode": "LockToTargetWithWorldUp", "damping": [0, 0, 0]},
        {"type": "PerlinNoise", "amplitudeGain": 0, "frequencyGain": 1}]}]})",
                                 "rig.json");
  SceneObject& rig = world.Instantiate(*tpl);
  world.Tick(kDt);
  // Children keep the order of the template, so index 1 is the camera.
  auto* v = rig.transform().GetChild(1)->gameObject().GetComponent<VirtualCamera>();
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->Body(), nullptr);
  ASSERT_NE(v->Noise(), nullptr);
  EXPECT_EQ(v->priority, 15);
  EXPECT_FLOAT_EQ(v->lens.fieldOfView, 55.0f);
  EXPECT_NEAR(v->transform().position().z, 10.0f, 1e-4f);
  // Aimed at a point 6 ahead of the bee: the bee sits below the centre of the view.
  glm::vec3 toBee = glm::normalize(glm::vec3(0, 0, 20) - v->transform().position());
  // The camera at (0, 8.5, 10) looks at (0, 0, 26). Its up vector is then about (0, 0.88, 0.47)
  // and the bee lies along (0, -0.65, 0.76), which gives a product near -0.21. Aimed at the bee
  // itself it would be 0.
  EXPECT_LT(glm::dot(v->transform().up(), toBee), -0.05f);
}

// A camera that ran without a body or noise takes up one added later, and lets go of a
// body that was removed.
TEST(VirtualCameraParts, ABodyOrNoiseAddedLater_IsUsed_ARemovedBodyIsDropped) {
  World world;
  SceneObject& bee = world.CreateObject("Bee");
  bee.transform().SetPosition({0, 0, 50});
  SceneObject& o = world.CreateObject("Vcam");
  auto& vcam = o.AddComponent<VirtualCamera>();
  vcam.follow = &bee.transform();
  for (int i = 0; i < 3; ++i) world.Tick(kDt);
  EXPECT_EQ(vcam.State().position, glm::vec3(0)) << "no body: the camera stays";
  auto& body = o.AddComponent<FollowOffset>();
  body.followOffset = {0, 8.5f, -10};
  body.damping = glm::vec3(0);
  world.Tick(kDt);
  EXPECT_NEAR(glm::length(vcam.State().position - glm::vec3(0, 8.5f, 40)), 0.0f, 1e-3f);
  auto& noise = o.AddComponent<PerlinNoise>();
  noise.amplitudeGain = 3.0f;
  world.Tick(kDt);
  world.Tick(kDt);
  EXPECT_GT(glm::length(vcam.State().position - vcam.transform().position()), 1e-4f) << "the noise shakes it";
  // The reference `body` is dead from here on; the tick that follows lets the camera notice the
  // loss before the bee moves.
  world.Destroy(body);
  world.Tick(kDt);
  bee.transform().SetPosition({0, 0, 80});
  world.Tick(kDt);
  // With the body still in use, a bee at 80 would have pulled the camera to 70.
  EXPECT_NEAR(vcam.transform().position().z, 40.0f, 1e-3f) << "the removed body no longer places it";
}

// A camera off screen is not composed every frame: read once, late, its state is what it
// would have been had it been read every frame (shake, lens roll and placement alike).
TEST_F(VcamFixture, ACameraReadOnlyNowAndThen_ShowsWhatOneReadEveryFrameShows) {
  SceneObject& twin = world.CreateObject("Twin");
  auto& other = twin.AddComponent<VirtualCamera>();
  // Both get the same roll, targets and noise, so the only difference left is how often their
  // state is read.
  for (VirtualCamera* v : {vcam, &other}) {
    v->lens.dutch = 7.0f;
    v->SetFollow(&bee->transform());
    v->SetLookAt(&bee->transform());
    auto& n = v->gameObject().AddComponent<PerlinNoise>();
    n.amplitudeGain = 3.0f;
  }
  auto& otherBody = twin.AddComponent<FollowOffset>();
  otherBody.followOffset = body->followOffset;
  for (int i = 0; i < 120; ++i) {
    float t = static_cast<float>(i) * 0.1f;
    bee->transform().SetPosition({4.0f * std::sin(t), 0, 3.0f * t});
    bee->transform().SetRotation(Transform::Euler({0, 20.0f * std::sin(t), 0}));
    if (i == 60) other.lens.dutch = -4.0f, vcam->lens.dutch = -4.0f;  // a new roll is taken up
    world.Tick(kDt);
    // Copied on each frame, which makes this camera the one that is read all the time.
    CameraState everyFrame = vcam->State();
    // True at frames 36, 73 and 110, so the twin has 37 frames to catch up at each reading. The
    // change of roll at frame 60 falls between two of them.
    if (i % 37 == 36) {
      EXPECT_EQ(other.State().position, everyFrame.position) << "frame " << i;
      EXPECT_EQ(other.State().rotation, everyFrame.rotation) << "frame " << i;
      EXPECT_EQ(other.State().lens, everyFrame.lens) << "frame " << i;
    }
  }
}

// A camera under another camera that places itself, updated before it: its state is
// where the update left it, not where the parent's later move took it.
TEST(VirtualCameraOrder, ACameraUnderACameraUpdatedAfterIt_KeepsThePlacementItsUpdateSaw) {
  World world;
  SceneObject& bee = world.CreateObject("Bee");
  SceneObject& child = world.CreateObject("Child");
  auto& seen = child.AddComponent<VirtualCamera>();  // enabled first, so updated first
  SceneObject& rig = world.CreateObject("Rig");
  auto& placing = rig.AddComponent<VirtualCamera>();
  rig.AddComponent<FollowOffset>();
  placing.SetFollow(&bee.transform());
  // Attached without keeping its place in the world, as its local position is set right after.
  ASSERT_TRUE(child.transform().SetParent(&rig.transform(), false));
  child.transform().SetLocalPosition({-5, -2, 8});
  world.Tick(kDt);
  // Where the last tick left the child is also what its next update will see, since the rig moves
  // only after it. The loop therefore compares each state with the position from one tick earlier.
  glm::vec3 before = child.transform().position();
  for (int i = 0; i < 5; ++i) {
    bee.transform().SetPosition({0, 0, 2.0f * static_cast<float>(i + 1)});
    world.Tick(kDt);
    EXPECT_EQ(seen.State().position, before) << "frame " << i;
    EXPECT_NE(child.transform().position(), before) << "the rig did move it after";
    before = child.transform().position();
  }
}

// A camera that has come to rest behind a target that stands is not placed again, yet shows
// to the bit what one placed every frame shows (its twin's target is touched each frame, so
// the twin is): when the target moves again (aimed at or not), what it aims at moves, the
// offsets change, the camera is moved by hand, or the target's parent moves.
TEST(VirtualCameraAtRest, ACameraAtRest_IsPlacedAgainOnceAnythingItIsMadeFromChanges) {
  // A complete scene with a world of its own, so two of them can run the same script without
  // touching each other. The bee hangs under the track, which lets the target move without its
  // local position changing.
  struct Rig {
    World world;
    Transform* track = nullptr;
    Transform* bee = nullptr;
    Transform* flower = nullptr;
    VirtualCamera* vcam = nullptr;
    FollowOffset* body = nullptr;
    Rig() {
      track = &world.CreateObject("Track").transform();
      bee = &world.CreateObject("Bee", track).transform();
      flower = &world.CreateObject("Flower").transform();
      flower->SetPosition({0.0f, 0.0f, 60.0f});
      SceneObject& o = world.CreateObject("Vcam");
      vcam = &o.AddComponent<VirtualCamera>();
      body = &o.AddComponent<FollowOffset>();
      body->damping = {0.2f, 0.4f, 0.3f};
      vcam->lookAtOffset = {0.0f, 0.8f, 11.0f};
      vcam->SetFollow(bee);
      vcam->SetLookAt(bee);
    }
  };
  Rig still, touched;
  int restingFrames = 0;
  for (int i = 0; i < 680; ++i) {
    for (Rig* r : {&still, &touched}) {
      // The bee moves for 100 frames and then stands. The later changes come one at a time, mostly
      // with enough frames between them for the damping, at most 0.4 s or 20 ticks, to bring the
      // camera to rest first.
      if (i < 100) {
        const float t = static_cast<float>(i) * 0.05f;
        r->bee->SetLocalPosition({3.0f * std::sin(t), 0.0f, 4.0f * t});
        r->bee->SetLocalRotation(Transform::Euler({0.0f, 30.0f * std::sin(t), 0.0f}));
      }
      // From here the camera follows the bee but looks at the flower, so the move at frame 300
      // concerns placement and the one at 330 only the aim.
      if (i == 200) r->vcam->SetLookAt(r->flower);
      if (i == 300) r->bee->SetLocalPosition(r->bee->localPosition() + glm::vec3(0.5f, 0.0f, 1.0f));
      if (i == 330) r->flower->SetPosition({4.0f, 1.0f, 70.0f});
      if (i == 360) r->body->followOffset.y = 5.0f;
      if (i == 470) r->vcam->transform().SetPosition({40.0f, 2.0f, 0.0f});
      if (i == 540) r->track->SetPosition({0.0f, 0.0f, -6.0f});
      if (i == 610) r->vcam->lookAtOffset.z = 4.0f;
    }
    // Writing a position back unchanged moves nothing but counts as a touch, so the twin is placed
    // anew each frame while the scene stays the same.
    touched.bee->SetLocalPosition(touched.bee->localPosition());
    touched.flower->SetLocalPosition(touched.flower->localPosition());
    // Taken after the scripted changes, so the move by hand at frame 470 is already included. If
    // the stamp is the same after the tick, the tick itself did not write the transform.
    const std::uint64_t before = still.vcam->transform().changeStamp();
    still.world.Tick(kDt);
    touched.world.Tick(kDt);
    if (still.vcam->transform().changeStamp() == before) ++restingFrames;
    const Transform& a = still.vcam->transform();
    const Transform& b = touched.vcam->transform();
    // Stops at the first difference, because damping builds each frame on the one before and later
    // frames would differ as well.
    ASSERT_EQ(a.localPosition(), b.localPosition()) << "frame " << i;
    ASSERT_EQ(a.localRotation(), b.localRotation()) << "frame " << i;
    ASSERT_EQ(still.vcam->State().position, touched.vcam->State().position) << "frame " << i;
  }
  // Equality alone would also hold if the camera were placed on every frame; this shows that
  // frames really are skipped.
  EXPECT_GT(restingFrames, 200) << "a camera at rest is not placed again";
}
