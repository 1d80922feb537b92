/*
 * Builds track prefabs by resource name in the fixture's world and checks their parts: components,
 * child order, colliders and materials. Children are looked up by index, so the order of a
 * prefab's children is part of what is tested. Pointers and child counts that later lines depend
 * on are checked with ASSERT, which ends the test at once; independent properties use EXPECT, so
 * one run can report several mismatches.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/collider.h"
#include "engine/render/animator.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/text_mesh.h"
#include "game/track/honey_walls.h"
#include "game/track/i_follower.h"
#include "game/track/i_knocback.h"
#include "game/track/i_speed_boost.h"
#include "game/track/track_fixture.h"

// The track's prefabs as a level builds them. Their models carry the bee's own
// components (WingFlap), so they are tested with the player's module linked.
namespace {
struct PrefabFixture : TrackFixture {};
}  // namespace

TEST_F(PrefabFixture, EveryTrackObject_IsATriggerThatReportsItsType_WithAVisibleModel) {
  struct Case {
    const char* prefab;
    InteractableType type;
    bool hasValue;
  };
  // Two prefabs may share one type: BoostRing reports SpeedBoost, and SlidingKnockBack reports
  // KockBack. The objects are not removed between rounds, so all eight end up in the same world.
  for (const Case& c : std::vector<Case>{{"SpeedBoost", InteractableType::SpeedBoost, true},
                                         {"SlowDown", InteractableType::SlowDown, true},
                                         {"KnockBack", InteractableType::KockBack, true},
                                         {"SlidingKnockBack", InteractableType::KockBack, true},
                                         {"BoostRing", InteractableType::SpeedBoost, true},
                                         {"ExtraPoint", InteractableType::ExtraPoint, false},
                                         {"GodMode", InteractableType::GodMode, false},
                                         {"Follower", InteractableType::Follower, false}}) {
    engine::SceneObject& o = world->Instantiate(std::string("Prefabs/Track/") + c.prefab);
    Frame();
    auto* i = o.GetComponent<InteractableBase>();
    ASSERT_NE(i, nullptr) << c.prefab;
    EXPECT_EQ(i->Itype, c.type) << c.prefab;
    // A false hasValue only skips this check; it does not require Value to be zero.
    if (c.hasValue) {
      EXPECT_GT(i->Value, 0.0f) << c.prefab;
    }
    auto* collider = o.GetComponent<engine::Collider>();
    ASSERT_NE(collider, nullptr) << c.prefab;
    EXPECT_TRUE(collider->isTrigger()) << c.prefab;
    ASSERT_GE(o.transform().childCount(), 1u) << c.prefab;
    EXPECT_FALSE(o.transform().GetChild(0)->gameObject().GetComponentsInChildren<engine::MeshRenderer>().empty())
        << c.prefab << ": child 0 is the visible model";
  }
  EXPECT_EQ(NewErrors(), 0);
}

TEST_F(PrefabFixture, TheFollowerPickup_BecomesADancerThatCanWaltz) {
  auto& f = *world->Instantiate("Prefabs/Track/Follower").GetComponent<IFollower>();
  // DancerPrefab is dereferenced on the next line, so an unset one has to end the test here.
  ASSERT_TRUE(f.DancerPrefab);
  engine::SceneObject& dancer = world->Instantiate(*f.DancerPrefab);
  auto* animator = dancer.GetComponentInChildren<engine::Animator>();
  ASSERT_NE(animator, nullptr);
  EXPECT_TRUE(animator->HasState("HiveWaltz"));
}

TEST_F(PrefabFixture, TheHoneyWall_SpansTheTrack_WithParticlesTextAndAPartToHide) {
  engine::SceneObject& w = world->Instantiate("Prefabs/Track/HoneyWall");
  Frame();
  ASSERT_NE(w.GetComponent<HoneyWalls>(), nullptr);
  EXPECT_NE(w.GetComponent<engine::ParticleSystem>(), nullptr);
  EXPECT_FALSE(w.GetComponent<engine::ParticleSystem>()->isPlaying());
  // Index 2 is read next, so at least three children must exist.
  ASSERT_GE(w.transform().childCount(), 3u);
  EXPECT_FALSE(w.transform().GetChild(2)->gameObject().GetComponentsInChildren<engine::MeshRenderer>().empty());
  EXPECT_FALSE(w.GetComponentsInChildren<engine::TextMesh>().empty());
  auto* box = w.GetComponent<engine::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger());
  // The bound is 2 * (4.0 + 0.55) = 9.1 units: the reach to one side plus the bee's margin,
  // doubled to cover both sides.
  EXPECT_GE(box->size().x, 2 * (4.0f + 0.55f)) << "wider than the steering range plus the bee";
  // Every pane fades by its colour's alpha, so each one is drawn see-through already.
  for (auto& r : w.GetComponent<HoneyWalls>()->renderers()) EXPECT_TRUE(r->material().isTransparent()) << r->gameObject().Path();
}

TEST_F(PrefabFixture, TheHoneyWallsPosts_KeepTheirAmberColour) {
  engine::SceneObject& w = world->Instantiate("Prefabs/Track/HoneyWall");
  // The post is found by position, as the first child of the wall's first child, so reordering the
  // prefab's children changes which object is tested.
  auto* post = w.transform().GetChild(0)->GetChild(0)->gameObject().GetComponent<engine::MeshRenderer>();
  ASSERT_NE(post, nullptr);
  // 0x8E is 142, so green must be about 0.557; the 0.01 tolerance allows roughly two and a half
  // steps of an 8-bit channel.
  EXPECT_NEAR(post->material().color().g, 0x8E / 255.0f, 0.01f);
}
