/*
 * Moves bodies and a camera past a trigger wall and checks what the wall gathers, how it bursts
 * and where it holds its label. The fixture builds the wall with its children in the track
 * fixture's world and runs one frame before a test begins. Tests then set positions by hand and
 * call Frame(), so they look at the state between whole frames. The haptic backend outlives the
 * locals its callbacks write to, so a test that installs one takes it out again.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/platform/haptics.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/text_mesh.h"
#include "game/audio/haptic_feedback.h"
#include "game/core/game_layers.h"
#include "game/track/honey_walls.h"
#include "track_fixture.h"

namespace {

// A wall with renderers at several depths, one carrying text, and one on the wall itself:
//   Wall (renderer, particles)
//     0 Frame (renderer)
//     1 Label (renderer + text)
//     2 Comb -> Cell -> Pane (renderer), Cell -> Pane (renderer)
//     3 Deep (renderer) -> Inner (renderer)
struct WallFixture : TrackFixture {
  HoneyWalls* wall = nullptr;
  engine::ParticleSystem* particles = nullptr;
  engine::MeshRenderer *own = nullptr, *frame = nullptr, *label = nullptr, *paneA = nullptr, *paneB = nullptr,
                       *deep = nullptr, *inner = nullptr;
  engine::SceneObject* comb = nullptr;

  // The starting alpha of 0.6 lies clear of both ends: a wall left alone still reads 0.6, a faded
  // one reads 0.
  engine::MeshRenderer* Renderer(engine::SceneObject& o) {
    auto& r = o.AddComponent<engine::MeshRenderer>();
    r.material().SetColor(glm::vec4(1.0f, 0.69f, 0.0f, 0.6f));
    return &r;
  }
  void SetUp() override {
    TrackFixture::SetUp();
    engine::SceneObject& w = world->CreateObject("HoneyWall");
    w.transform().SetPosition(glm::vec3(0, 0, 10));
    own = Renderer(w);
    auto& box = w.AddComponent<engine::BoxCollider>();
    box.SetIsTrigger(true);
    box.SetSize(glm::vec3(12, 4, 1));
    particles = &w.AddComponent<engine::ParticleSystem>();
    // Nothing plays until something starts it, so isPlaying() can stand for a burst. A burst is
    // over after about 0.5 s of duration plus 0.3 s of particle life, 0.8 s in all.
    particles->playOnAwake = false;
    particles->loop = false;
    particles->duration = 0.5f;
    particles->rateOverTime = 0;
    particles->bursts = {{0.0f, 10}};
    particles->startLifetime = {0.3f, 0.3f};
    particles->maxParticles = 32;
    wall = &w.AddComponent<HoneyWalls>();

    Transform* t = &w.transform();
    frame = Renderer(world->CreateObject("Frame", t));
    auto& l = world->CreateObject("Label", t);
    l.transform().SetLocalPosition(glm::vec3(0, 4.2f, 0));  // above the wall, as shipped
    label = Renderer(l);
    l.AddComponent<engine::TextMesh>().text = "HONEY";
    // The order of creation makes this the third child, the one expected to be switched off; a
    // child added before it would shift that.
    comb = &world->CreateObject("Comb", t);
    paneA = Renderer(world->CreateObject("Pane", &world->CreateObject("Cell", &comb->transform()).transform()));
    paneB = Renderer(world->CreateObject("Pane", &world->CreateObject("Cell", &comb->transform()).transform()));
    auto& d = world->CreateObject("Deep", t);
    deep = Renderer(d);
    inner = Renderer(world->CreateObject("Inner", &d.transform()));
    Frame();
  }
  using Transform = engine::Transform;

  // A kinematic body with a trigger sphere, as the player has; on the player's layer or not.
  engine::SceneObject& Flyer(bool isPlayer) {
    engine::SceneObject& o = world->CreateObject(isPlayer ? "Player" : "Bird");
    o.transform().SetPosition(glm::vec3(0, 1, 0));
    auto& s = o.AddComponent<engine::SphereCollider>();
    s.SetIsTrigger(true);
    s.SetRadius(0.55f);
    auto& body = o.AddComponent<engine::Rigidbody>();
    body.SetIsKinematic(true);
    body.SetUseGravity(false);
    if (isPlayer) o.SetLayer(Base::GameLayers::Player);
    return o;
  }
  // Half a unit a frame is small enough not to jump the wall. The box spans z 9.5 to 10.5 and the
  // sphere's radius is 0.55, so they overlap at 9, 9.5, 10, 10.5 and 11.
  void FlyThrough(engine::SceneObject& flyer, float fromZ = 0.0f, float toZ = 20.0f) {
    for (float z = fromZ; z <= toZ; z += 0.5f) {
      flyer.transform().SetPosition(glm::vec3(0, 1, z));
      Frame();
    }
  }
  static float Alpha(const engine::MeshRenderer* r) { return r->material().color().a; }
};

}  // namespace

TEST_F(WallFixture, CollectsEveryRendererBelowTheWall_DepthFirst_WithoutTextOrTheWallItself) {
  std::vector<engine::MeshRenderer*> got;
  for (auto& r : wall->renderers()) got.push_back(r.get());
  EXPECT_EQ(got, (std::vector<engine::MeshRenderer*>{frame, paneA, paneB, deep, inner}));
}

TEST_F(WallFixture, ThePlayerFlyingThrough_BurstsTheWall_FadesItsMeshes_AndHidesItsThirdChild) {
  std::vector<std::pair<int, float>> felt;
  // The callback holds a reference to the local list, so it must be removed before the test
  // returns.
  engine::Haptics::SetBackend([&](int ms, float strength) { felt.emplace_back(ms, strength); });
  engine::SceneObject& player = Flyer(true);
  FlyThrough(player, 0.0f, 10.0f);
  engine::Haptics::SetBackend(nullptr);
  const auto burst = HapticFeedback::PatternOf(HapticFeedback::Touch::WallBurst);
  EXPECT_EQ(felt, (std::vector<std::pair<int, float>>{{burst.milliseconds, burst.strength}})) << "the burst is felt once";
  EXPECT_TRUE(particles->isPlaying() || particles->particleCount() > 0);
  // Goes on from the next half unit, so the player leaves the wall forwards instead of entering it
  // a second time.
  FlyThrough(player, 10.5f, 16.0f);  // 0.2 s of fade and more
  for (auto* r : {frame, paneA, paneB, deep, inner}) EXPECT_NEAR(Alpha(r), 0.0f, 1e-4f) << r->gameObject().name();
  EXPECT_FLOAT_EQ(Alpha(label), 0.6f);  // text is left as it is
  EXPECT_FLOAT_EQ(Alpha(own), 0.6f);
  EXPECT_FALSE(comb->activeSelf());
  EXPECT_TRUE(frame->gameObject().activeSelf());
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(WallFixture, AnythingElseFlyingThrough_LeavesTheWallIntact) {
  int felt = 0;
  engine::Haptics::SetBackend([&](int, float) { ++felt; });
  // Same sphere, body and path as the player's; the layer is what sets the two apart.
  engine::SceneObject& bird = Flyer(false);
  FlyThrough(bird);
  engine::Haptics::SetBackend(nullptr);
  EXPECT_EQ(felt, 0);
  EXPECT_FALSE(particles->isPlaying());
  EXPECT_EQ(particles->particleCount(), 0u);
  for (auto* r : {frame, paneA, deep, inner}) EXPECT_FLOAT_EQ(Alpha(r), 0.6f);
  EXPECT_TRUE(comb->activeSelf());
}

TEST_F(WallFixture, ASecondPass_BurstsAgain) {
  engine::SceneObject& player = Flyer(true);
  FlyThrough(player);
  // Two seconds outlast the 0.8 s of the first burst. Once nothing is alive, live particles after
  // the second pass can only come from a new burst.
  RunUntil(now + 2.0f);  // the burst is over
  ASSERT_FALSE(particles->IsAlive());
  FlyThrough(player, 0.0f, 10.5f);
  EXPECT_TRUE(particles->IsAlive());
  EXPECT_FALSE(comb->activeSelf());
}

// The wall's word stays on the screen: seen from afar it stands where it was authored; as
// the camera comes close (where it would climb off the top and be cut) it comes down the
// wall to stay under the top edge, and goes back up when the camera is far again.
TEST_F(WallFixture, TheWallsWord_ComesDownToStayOnTheScreen_AsTheCameraNears) {
  engine::SceneObject& cam = world->CreateObject("Camera");
  auto& camera = cam.AddComponent<engine::Camera>();
  engine::Transform& labelAt = label->transform();
  const float authored = labelAt.localPosition().y;
  auto screenY = [&] {
    // Dividing by w gives the height on the screen, from -1 at the bottom to 1 at the top. The
    // word is 2.2 above the camera, so its slope grows from 2.2/30 at z = -20 to 2.2/1 at z = 9,
    // which would carry it off the top.
    const glm::vec4 clip = camera.ProjectionMatrix(1.0f) * camera.ViewMatrix() * glm::vec4(labelAt.position(), 1.0f);
    return clip.y / clip.w;
  };
  cam.transform().SetPosition(glm::vec3(0, 2, -20));
  Frame();
  EXPECT_FLOAT_EQ(labelAt.localPosition().y, authored) << "far: where it was put";
  EXPECT_LT(screenY(), HoneyWalls::kLabelTop);
  for (float z : {6.0f, 7.5f, 9.0f}) {
    cam.transform().SetPosition(glm::vec3(0, 2, z));
    Frame();
    EXPECT_LT(labelAt.localPosition().y, authored) << z;
    EXPECT_LE(screenY(), HoneyWalls::kLabelTop + 1e-3f) << z;
    // With the check above, this holds the word in a narrow band under the limit; dropping it to
    // the ground would fail.
    EXPECT_GT(screenY(), HoneyWalls::kLabelTop - 0.05f) << "only as low as it must go, at " << z;
  }
  cam.transform().SetPosition(glm::vec3(0, 2, -20));
  Frame();
  EXPECT_FLOAT_EQ(labelAt.localPosition().y, authored) << "far again";
}
