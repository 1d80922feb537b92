/*
 * Checks DancerStock, which builds dancers ahead of time so that ending a level makes no objects.
 * The stock is asked for by world and dancer template; its dancers stay out of scene searches
 * until Take hands one over awake. PrepareForLevel fills it according to the pickups present, so
 * the tests create those and run a frame first. A follower's End then draws a dancer, moves it
 * into place and starts the dance.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/ref.h"
#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/animator.h"
#include "game/levels/level_manager.h"
#include "game/track/dancer_stock.h"
#include "game/track/i_follower.h"
#include "track_fixture.h"

namespace {

struct DancerStockFixture : TrackFixture {
  std::shared_ptr<engine::Template> dancer;
  engine::SceneObject* level = nullptr;

  void SetUp() override {
    TrackFixture::SetUp();
    // Spin, bob and sway are all nonzero so that the dance changes the pose of the Model child,
    // which the frame-by-frame comparison depends on.
    dancer = engine::Template::ParseText(
        R"({"name": "Dancer", "components": [{"type": "Animator", "states": [
              {"name": "HiveWaltz", "spin": 200, "bobHeight": 0.3, "bobFrequency": 1.5, "swayAngle": 18}]}],
            "children": [{"name": "Model", "position": [0, 0.8, 0]}]})",
        "Dancer.json");
    NewLevel();
  }
  // Replaces the level and points the static spawn parent at the new one. Both steps belong
  // together: dancers are placed below that parent, and DancersIn looks for them there. On the
  // first call there is no level to destroy.
  void NewLevel() {
    if (level) world->Destroy(*level);
    level = &world->CreateObject("Level");
    Base::B_LC_LevelManager::ObjectSpawnParent = &level->transform();
  }
  // The pickup hangs below the current level and so goes with it. It carries the template the
  // tests query the stock with, which lets PrepareForLevel work without being given one.
  IFollower& Pickup(glm::vec3 position) {
    engine::SceneObject& o = world->CreateObject("Follower", &level->transform());
    o.transform().SetPosition(position);
    o.AddComponent<engine::SphereCollider>().SetIsTrigger(true);
    auto& f = o.AddComponent<IFollower>();
    f.DancerPrefab = dancer;
    world->CreateObject("Model", &o.transform());
    return f;
  }
  std::vector<engine::SceneObject*> DancersIn(engine::SceneObject& lvl) const {
    std::vector<engine::SceneObject*> out;
    // Looks at direct children in their order, which is the order the dancers were added in. The
    // index comparison with the followers relies on this.
    for (auto* t : lvl.transform().children())
      if (t->gameObject().name() == "Dancer") out.push_back(&t->gameObject());
    return out;
  }
  // The followers end, taking their dancers from the stock: no object is made for it.
  void EndMakingNoObject(const std::vector<IFollower*>& followers) {
    // Dancers waiting in the stock already count as objects of the world, so taking one leaves the
    // number as it is, while building one would raise it.
    const std::size_t objects = world->objectCount();
    for (IFollower* f : followers) (void)f->End();
    EXPECT_EQ(world->objectCount(), objects);
  }
  // Once their move is over, the dancers of the followers, in order, dance where each stood.
  void ExpectDancingWhereTheyStood(const std::vector<IFollower*>& followers) {
    // The wait before the dance lasts 0.7 s at most, so by 0.8 s every dancer should be playing.
    RunUntil(now + 0.8f);
    const auto dancers = DancersIn(*level);
    ASSERT_EQ(dancers.size(), followers.size());
    for (std::size_t i = 0; i < dancers.size(); ++i) {
      EXPECT_TRUE(dancers[i]->GetComponent<engine::Animator>()->IsPlaying("HiveWaltz"));
      EXPECT_NEAR(glm::distance(dancers[i]->transform().position(), followers[i]->transform().position()), 0.0f, 1e-4f);
    }
  }
};

}  // namespace

TEST_F(DancerStockFixture, PreparedForALevel_ItsDancersStayOutOfTheScene_AndTheDanceMakesNoObject) {
  std::vector<IFollower*> followers;
  // Spaced 3 apart in x, so a dancer's position tells which follower it belongs to.
  for (int i = 0; i < 3; ++i) followers.push_back(&Pickup(glm::vec3(3.0f * static_cast<float>(i), 0, 20)));
  Frame();
  DancerStock::PrepareForLevel(*world, dancer);  // three pickups and the player
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 4u);
  // Unbuilt: not found, not woken, not posed.
  EXPECT_TRUE(world->FindObjectsOfType<engine::Animator>().empty());
  EXPECT_EQ(world->Find("Dancer"), nullptr);
  for (int i = 0; i < 10; ++i) Frame();

  EndMakingNoObject(followers);
  // Three of the four are taken; the one meant for the player remains.
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 1u);
  ExpectDancingWhereTheyStood(followers);
  // Filling again for the same level builds nothing more.
  DancerStock::PrepareForLevel(*world, dancer);
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 4u - 3u + 3u);
}

TEST_F(DancerStockFixture, ADancerFromTheStock_WakesAndDancesFrameByFrameAsANewOne) {
  DancerStock::Fill(*world, *dancer, 1);
  // Frames pass while the dancer waits. If its animation clock ran in the stock, it would be ahead
  // of the fresh one and the poses below would differ.
  for (int i = 0; i < 5; ++i) Frame();
  engine::SceneObject& kept = DancerStock::Take(*world, *dancer);
  engine::SceneObject& fresh = world->Instantiate(*dancer);
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 0u);
  EXPECT_TRUE(kept.activeInHierarchy());
  // Both get the same place and start the dance in the same frame, which makes exact equality a
  // fair demand.
  for (engine::SceneObject* d : {&kept, &fresh}) {
    d->transform().SetPosition(glm::vec3(1, 2, 3));
    d->GetComponent<engine::Animator>()->Play("HiveWaltz");
  }
  const engine::Transform& a = *kept.transform().GetChild(0);
  const engine::Transform& b = *fresh.transform().GetChild(0);
  for (int i = 0; i < 40; ++i) {
    Frame();
    // To the bit: the same clock, the same pose.
    EXPECT_EQ(a.localPosition(), b.localPosition()) << "frame " << i;
    EXPECT_EQ(a.localRotation(), b.localRotation()) << "frame " << i;
    EXPECT_EQ(a.position(), b.position()) << "frame " << i;
  }
  // Two dancers standing still would also match, so this makes sure that the pose has moved.
  EXPECT_NE(a.localRotation(), glm::quat(1, 0, 0, 0));
}

TEST_F(DancerStockFixture, AfterALevelChange_TheNextDanceTakesWhatWasLeft_AndDancesRight) {
  IFollower& first = Pickup(glm::vec3(0, 0, 10));
  (void)Pickup(glm::vec3(3, 0, 10));
  Frame();
  // Without a template for the player, the count comes from the followers alone: two pickups, two
  // dancers, taken from their own DancerPrefab.
  DancerStock::PrepareForLevel(*world, nullptr);
  ASSERT_EQ(DancerStock::InStock(*world, *dancer), 2u);
  (void)first.End();
  RunUntil(now + 0.8f);
  ASSERT_EQ(DancersIn(*level).size(), 1u);

  NewLevel();  // the old level goes, with its dancer; the one it left waits
  std::vector<IFollower*> followers;
  for (int i = 0; i < 3; ++i) followers.push_back(&Pickup(glm::vec3(4.0f * static_cast<float>(i), 1, 30)));
  Frame();
  // One of the two was used. The other outlives the level because the stock belongs to the world.
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 1u);
  DancerStock::PrepareForLevel(*world, nullptr);
  // Three pickups need three dancers and one is waiting, so two are added.
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 3u);
  EndMakingNoObject(followers);
  ExpectDancingWhereTheyStood(followers);
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(DancerStockFixture, WithNothingInStock_ADancerIsBuiltThere_AndAWorldGoneTakesItsStock) {
  engine::SceneObject& d = DancerStock::Take(*world, *dancer);
  EXPECT_TRUE(d.activeInHierarchy());
  EXPECT_NE(d.GetComponent<engine::Animator>(), nullptr);
  DancerStock::Fill(*world, *dancer, 2);
  ASSERT_EQ(DancerStock::InStock(*world, *dancer), 2u);
  // The stock does not carry over: the two dancers filled above went with the old world. The level
  // pointer still refers to that world, so nothing below may use it.
  world = std::make_unique<engine::World>();
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 0u);
  DancerStock::Fill(*world, *dancer, 1);
  EXPECT_EQ(DancerStock::InStock(*world, *dancer), 1u);
}
