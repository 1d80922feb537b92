#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/render/animator.h"
#include "engine/render/camera.h"
#include "game/player/wing_flap.h"
#include "game/player/wing_flap_system.h"

namespace {
// Bees before a camera at the origin that looks along +Z and sees 50 units far. A pickup's
// bee sits in a model its animator bobs; the player's bee has no animator above its wings.
struct WingViewFixture : ::testing::Test {
  engine::World world;
  engine::Camera* camera = nullptr;
  void SetUp() override {
    camera = &world.CreateObject("Camera").AddComponent<engine::Camera>();
    camera->farClipPlane = 50.0f;
  }
  engine::Transform& Bee(const glm::vec3& at, bool animated) { return BeeIn(world, at, animated); }
  static engine::Transform& BeeIn(engine::World& world, const glm::vec3& at, bool animated) {
    engine::SceneObject& root = world.CreateObject("Pickup");
    root.transform().SetPosition(at);
    engine::Transform& model = world.CreateObject("Model", &root.transform()).transform();
    model.SetLocalPosition({0, 1, 0});
    if (animated) {
      auto& anim = root.AddComponent<engine::Animator>();
      engine::AnimatorState idle;
      idle.name = "Idle";
      idle.bobHeight = 0.15f;
      idle.bobFrequency = 1.5f;
      anim.states = {idle};
      anim.defaultState = "Idle";
    }
    engine::SceneObject& wings = world.CreateObject("Wings", &model);
    wings.transform().SetLocalRotation(engine::Transform::Euler({0, 12, 10}));
    wings.AddComponent<WingFlap>();
    return wings.transform();
  }
};
}  // namespace

// Wings in a model out of view are left alone; the beat is a function of the time, so the
// frame the camera turns to them they show the very turn the seen ones show.
TEST_F(WingViewFixture, WingsOfAModelOutOfView_RestUntilSeen_ThenFlapInStepWithTheSeen) {
  engine::Transform& seen = Bee({0, 0, 20}, true);
  engine::Transform& behind = Bee({0, 0, -30}, true);
  engine::Transform& beyond = Bee({3, 0, 400}, true);
  engine::Transform& player = Bee({0, 0, -30}, false);
  const glm::quat rest = behind.localRotation();
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 7; ++i) world.Tick(dt);
  EXPECT_NE(seen.localRotation(), rest);
  EXPECT_EQ(behind.localRotation(), rest);
  EXPECT_EQ(beyond.localRotation(), rest);
  EXPECT_EQ(player.localRotation(), seen.localRotation()) << "a bee no animator moves always flaps";
  EXPECT_EQ(world.System<WingFlapSystem>().flappedLastPass(), 2u);

  camera->transform().SetRotation(engine::Transform::Euler({0, 180, 0}));  // turned round
  world.Tick(dt);
  const glm::quat beat = player.localRotation();
  EXPECT_EQ(behind.localRotation(), beat);
  EXPECT_NE(seen.localRotation(), beat) << "left at the last beat it was seen";
  camera->transform().SetPosition({0, 0, 380});  // flown on to the far one
  camera->transform().SetRotation(glm::quat(1, 0, 0, 0));
  world.Tick(dt);
  EXPECT_EQ(beyond.localRotation(), player.localRotation());
  EXPECT_NE(beat, player.localRotation());
}

// The wings of pickups far down the track are not visited at all; a model carried near
// (a pickup flown back to its place) flaps in step with the rest the frame it arrives.
TEST_F(WingViewFixture, WingsOfFarModels_AreNotVisited_AndFlapInStepOnceNear) {
  engine::Transform& seen = Bee({0, 0, 20}, true);
  engine::Transform& player = Bee({0, 0, -30}, false);
  std::vector<engine::Transform*> far;
  for (int i = 0; i < 500; ++i) far.push_back(&Bee({0.5f * static_cast<float>(i), 0, 900.0f + 3.0f * static_cast<float>(i)}, true));
  const glm::quat rest = far[0]->localRotation();
  const float dt = 1.0f / 60.0f;
  for (int i = 0; i < 30; ++i) world.Tick(dt);
  EXPECT_EQ(world.System<WingFlapSystem>().size(), 502u);
  EXPECT_EQ(world.System<WingFlapSystem>().flappedLastPass(), 2u);
  EXPECT_LE(world.standing().visitedLastTime(), 2u) << "far models are not looked at";
  EXPECT_EQ(seen.localRotation(), player.localRotation());

  engine::Transform& pickup = *far[250]->parent()->parent();
  EXPECT_EQ(far[250]->localRotation(), rest);
  pickup.SetPosition({1, 0, 25});
  world.Tick(dt);
  EXPECT_EQ(far[250]->localRotation(), player.localRotation());
  EXPECT_EQ(far[251]->localRotation(), rest);
}

namespace {
struct WingSpec {
  glm::vec3 restDegrees;
  float angle, frequency;
};
// Flaps the wings of `specs` (bees no animator moves) in a World of their own for a few
// frames; returns each wing's pose.
std::vector<glm::quat> FlapTogether(const std::vector<WingSpec>& specs) {
  engine::World world;
  std::vector<engine::Transform*> wings;
  for (const WingSpec& s : specs) {
    engine::SceneObject& o = world.CreateObject("Wings");
    o.transform().SetLocalRotation(engine::Transform::Euler(s.restDegrees));
    auto& flap = o.AddComponent<WingFlap>();
    flap.angle = s.angle;
    flap.frequency = s.frequency;
    wings.push_back(&o.transform());
  }
  for (int i = 0; i < 5; ++i) world.Tick(1.0f / 60.0f);
  std::vector<glm::quat> poses;
  for (engine::Transform* t : wings) poses.push_back(t->localRotation());
  return poses;
}
}  // namespace

// Wings of one beat and one rest share the pose worked out for the first of them; a wing
// with another rest or another beat in between must still get its own pose, to the bit the
// same as if it flapped alone.
TEST(WingFlapSystem, WingsPosedTogether_EachGetTheBitsOfFlappingAlone) {
  const std::vector<WingSpec> specs = {
      {{0, 12, 10}, 30, 12}, {{0, 12, 10}, 30, 12}, {{5, -40, 0}, 30, 12}, {{0, 12, 10}, 30, 12},
      {{0, 12, 10}, 45, 7},  {{5, -40, 0}, 45, 7},  {{0, 12, 10}, 30, 12}, {{0, 0, 0}, 30, 12},
  };
  const std::vector<glm::quat> together = FlapTogether(specs);
  ASSERT_EQ(together.size(), specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    SCOPED_TRACE(i);
    const glm::quat alone = FlapTogether({specs[i]})[0];
    EXPECT_EQ(std::memcmp(&alone, &together[i], sizeof alone), 0);
    EXPECT_NE(alone, engine::Transform::Euler(specs[i].restDegrees)) << "flapped at all";
  }
}

namespace {
enum class Owner { Plays, SwitchedOff, NeverPlayed, Stopped };
struct OwnerCase {
  const char* name;
  Owner owner;
  glm::vec3 at;
  bool flaps;
};
}  // namespace

// The wings of a model whose animator plays take the animators' view test; those of a model
// whose animator is off, never played or was stopped are tested on their own. Either way a
// wing in view gets the very bits of a wing no animator moves, and one out of view rests.
// The same again beside an animator that poses its own object, after which no wing may rely
// on the animators' test.
TEST_F(WingViewFixture, WingsOfModelsWhoseAnimatorIsOffOrPlaying_FlapExactlyWhenTheirModelIsSeen) {
  const std::vector<OwnerCase> cases = {
      {"plays, in view", Owner::Plays, {0, 0, 20}, true},
      {"plays, behind", Owner::Plays, {0, 0, -30}, false},
      {"plays, past the far plane", Owner::Plays, {0, 0, 300}, false},
      {"switched off, in view", Owner::SwitchedOff, {2, 0, 25}, true},
      {"switched off, behind", Owner::SwitchedOff, {2, 0, -30}, false},
      {"never played, in view", Owner::NeverPlayed, {-2, 0, 30}, true},
      {"never played, past the far plane", Owner::NeverPlayed, {-2, 0, 300}, false},
      {"stopped, in view", Owner::Stopped, {4, 0, 10}, true},
      {"stopped, behind", Owner::Stopped, {4, 0, -20}, false},
  };
  for (bool selfPosed : {false, true}) {
    SCOPED_TRACE(selfPosed ? "beside a self-posing animator" : "animators pose their models");
    engine::World own;
    own.CreateObject("Camera").AddComponent<engine::Camera>().farClipPlane = 50.0f;
    std::vector<engine::Transform*> wings;
    std::vector<engine::Animator*> animators;
    for (const OwnerCase& c : cases) {
      wings.push_back(&BeeIn(own, c.at, true));
      engine::Animator* a = wings.back()->parent()->parent()->gameObject().GetComponent<engine::Animator>();
      if (c.owner == Owner::NeverPlayed) a->defaultState.clear();
      animators.push_back(a);
    }
    engine::Transform& player = BeeIn(own, {0, 0, -40}, false);
    if (selfPosed) {
      engine::SceneObject& spinner = own.CreateObject("Spinner");
      spinner.transform().SetPosition({0, 0, 40});
      auto& a = spinner.AddComponent<engine::Animator>();
      engine::AnimatorState spin;
      spin.name = "Spin";
      spin.spin = 90.0f;
      a.states = {spin};
      a.defaultState = "Spin";
      a.target = &spinner.transform();
    }
    const glm::quat rest = wings[0]->localRotation();
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 25; ++i) {
      own.Tick(dt);
      if (i == 3)
        for (std::size_t k = 0; k < cases.size(); ++k) {
          if (cases[k].owner == Owner::SwitchedOff) animators[k]->SetEnabled(false);
          if (cases[k].owner == Owner::Stopped) animators[k]->Stop();
        }
    }
    const glm::quat beat = player.localRotation();
    ASSERT_NE(beat, rest);
    for (std::size_t k = 0; k < cases.size(); ++k) {
      SCOPED_TRACE(cases[k].name);
      const glm::quat got = wings[k]->localRotation();
      if (cases[k].flaps) EXPECT_EQ(std::memcmp(&got, &beat, sizeof got), 0);
      else EXPECT_EQ(std::memcmp(&got, &rest, sizeof got), 0);
    }
  }
}

// The beat's phase is the remainder of the clock's beats by one, to the bit of std::fmod:
// fractions and whole numbers of either sign (a whole one's remainder keeps the sign), the
// smallest and the largest doubles, the first whole ones past 2^52, infinities and NaN, and
// a run of clock readings as a level's frames give them.
TEST(WingFlapSystem, FractionOfOne_IsTheBitsOfFmodByOne) {
  std::vector<double> xs = {0.0,     -0.0,    0.5,     -0.5,    1.0,         -1.0,         3.0,     -3.0,
                            1e-300,  -1e-300, 4.9e-324, 0.9999999999999999, 4503599627370495.5, -4503599627370495.5,
                            4503599627370496.0, -4503599627370496.0, 9007199254740993.0, 1e300, -1e300,
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  double now = 0.0;
  for (int frame = 0; frame < 5000; ++frame) {
    now += 1.0 / 60.0;
    xs.push_back(now * 12.0);
    xs.push_back(now * -7.25);
  }
  for (double x : xs) {
    SCOPED_TRACE(x);
    const double a = WingFlapSystem::FractionOfOne(x), b = std::fmod(x, 1.0);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " against " << b;
  }
}
