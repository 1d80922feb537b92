/*
 * Checks where props are placed along a track and what a world's data does to a level. The first
 * tests call the placement directly on sampled centre lines and measure the result with geometry
 * of their own, so they don't lean on the code under test for distances to the ribbon and to lines
 * of sight. The fixture test builds a small level from JSON, dresses it, runs frames and inspects
 * the resulting scene objects. The last test reads the shipped worlds and compares their fog with
 * the same default rules that the placement uses.
 */
#include "game/track/set_dressing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/physics/collider.h"
#include "engine/render/directional_light.h"
#include "engine/render/glow.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/sky.h"
#include "game/levels/world_data.h"
#include "game/track/prop_meshes.h"
#include "game/track/track_ribbon.h"
#include "game/track/world_scenery.h"
#include "track_fixture.h"

namespace {
using Base::PropKind;

// The colours all differ from one another, so an equality check further down also shows that the
// right field reached the right object. Density and kinds are parameters because the tests try a
// density of zero and an empty list.
Base::WorldData World(std::vector<PropKind> kinds, float density = 3.0f) {
  Base::WorldData w;
  w.file = "Worlds/Test.json";
  w.name = "Test";
  w.order = 1;
  w.dressing = std::move(kinds);
  w.dressingDensity = density;
  w.dressingColors = {glm::vec4(1, 0.8f, 0.9f, 1), glm::vec4(1, 1, 1, 1)};
  w.skyTop = glm::vec4(0.3f, 0.25f, 0.45f, 1);
  w.skyHorizon = glm::vec4(0.95f, 0.63f, 0.38f, 1);
  w.fogStart = 41.0f;
  w.fogEnd = 105.0f;
  w.ground = glm::vec4(0.25f, 0.43f, 0.23f, 1);
  w.groundPatch = glm::vec4(0.2f, 0.37f, 0.19f, 1);
  w.ribbon = glm::vec4(1, 0.89f, 0.68f, 1);
  w.ribbonEdge = glm::vec4(0.96f, 0.64f, 0.38f, 1);
  w.lightColor = glm::vec4(1, 0.78f, 0.56f, 1);
  w.lightIntensity = 0.9f;
  w.lightAmbient = 0.55f;
  w.air = Base::WorldData::Air{glm::vec4(1, 0.9f, 0.5f, 1), 0.14f, 30.0f, 0.5f, -0.003f, 5.0f};
  return w;
}

// Two tests depend on this mix: one needs at least one kind that stands above the rules'
// lowHeight, the other needs Lantern for its panes and halo.
const std::vector<PropKind> kTallAndLow = {PropKind::BlossomTree, PropKind::Sunflower, PropKind::Lantern, PropKind::Clover,
                                           PropKind::Stone, PropKind::Fence};

struct Track {
  const char* name;
  std::vector<glm::vec3> points;
};
// Tracks as the generator makes them (a straight, a wander), a sharp bend, and a hairpin
// whose legs run 26 units apart, nearer than the props reach.
const std::vector<Track> kTracks = {
    {"straight", {{0, 0, 0}, {0, 0, 150}, {0, 0, 300}}},
    {"wander", {{0, 0, 0}, {0, 0, 20}, {6, 0, 40}, {18, 0, 58}, {24, 0, 78}, {20, 0, 98}, {8, 0, 116}, {4, 0, 136}, {4, 0, 156}}},
    {"sharp bend", {{0, 0, 0}, {0, 0, 40}, {10, 0, 60}, {35, 0, 70}, {70, 0, 72}, {110, 0, 72}}},
    {"hairpin", {{0, 0, 0}, {0, 0, 80}, {13, 0, 96}, {26, 0, 80}, {26, 0, 0}}},
};

// The distance on the ground from p to the segment ab.
float ToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
  // Projects p on the line and clamps to the ends. For a = (0,0), b = (0,10), p = (3,14), t is
  // 140/100, clamped to 1, so the distance is taken from b and is 5. A segment of no length gives
  // the distance to a.
  const glm::vec2 ab = b - a;
  const float t = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
  return glm::distance(p, a + ab * t);
}
glm::vec2 Flat(glm::vec3 v) { return {v.x, v.z}; }
}  // namespace

TEST(SetDressing, NeverOnTheRibbonOrInTheSteeringRange_NothingTallWhereTheCameraLooksAtTheTrack) {
  const Base::WorldData world = World(kTallAndLow);
  const DressingRules rules;
  for (const Track& t : kTracks) {
    const engine::Spline spline(t.points);
    const std::vector<engine::SplineSample> centre = SampleCentreLine(spline);
    const std::vector<PropPlacement> props = PlaceDressing(centre, spline.length(), world, 7, rules);
    // At least one prop to ten units, more than 30 on the 300-unit straight; without this an empty
    // layout would pass the distance checks.
    ASSERT_GT(props.size(), spline.length() / 10.0) << t.name;
    // Finer than the placement's own samples, so a prop squeezed between them shows.
    std::vector<engine::SplineSample> fine;
    // Samples lie half a unit apart, and the index steps below count on it: 4 samples are 2 units,
    // 20 are 10 and 80 are 40.
    for (double d = 0; d <= spline.length(); d += 0.5) fine.push_back(spline.Evaluate(spline.PercentAt(d)));
    // Left and right are judged by the first sample's right vector, so on a bent track they mean
    // the sides of the starting line, not of the nearest stretch.
    int tall = 0, left = 0, right = 0;
    for (const PropPlacement& p : props) {
      const float radius = PropMeshes::Radius(p.kind) * p.scale;
      float nearest = 1e9f;
      for (const auto& s : fine) nearest = std::min(nearest, glm::distance(Flat(p.position), Flat(s.position)));
      EXPECT_GE(nearest, rules.ribbonHalfWidth + radius) << t.name << ": a " << engine::EnumName(p.kind) << " on the ribbon";
      (glm::dot(p.position - centre[0].position, centre[0].right) < 0 ? left : right)++;
      // Low props are allowed in the view, so they skip the sight lines but have already passed
      // the ribbon check.
      if (PropMeshes::Height(p.kind) * p.scale <= rules.lowHeight) continue;
      ++tall;
      // Lines of sight from the camera (behind the bee, over the steering range) to track
      // objects up to 40 units ahead, anywhere across the steering range.
      for (std::size_t i = 0; i < fine.size(); i += 4) {
        // The camera trails the bee by 10 units; near the start, where i is below 20, it stays at
        // the first sample rather than wrapping below zero.
        const std::size_t cam = i >= 20 ? i - 20 : 0;
        for (std::size_t j = i + 4; j < std::min(fine.size(), i + 80); j += 4)
          for (float from : {-4.0f, 0.0f, 4.0f})
            for (float to : {-4.0f, 0.0f, 4.0f}) {
              const glm::vec2 c = Flat(fine[cam].position + fine[cam].right * from);
              const glm::vec2 o = Flat(fine[j].position + fine[j].right * to);
              // Measured on the ground, so a tall prop counts as a column of any height. This
              // asserts rather than expects: one blocked line ends the test instead of reporting
              // thousands.
              ASSERT_GT(ToSegment(Flat(p.position), c, o), radius)
                  << t.name << ": a " << engine::EnumName(p.kind) << " at " << p.position.x << "," << p.position.z
                  << " stands in the view of the track";
            }
      }
    }
    // Without a tall prop the sight lines above would never have been tried.
    EXPECT_GT(tall, 0) << t.name << ": tall props stand somewhere";
    EXPECT_GT(left, 0) << t.name;
    EXPECT_GT(right, 0) << t.name;
  }
}

TEST(SetDressing, FromTheSeed_TheSameEachTime_DenserTowardTheHorizon) {
  const Base::WorldData world = World({PropKind::Clover, PropKind::Bush});
  const engine::Spline spline(kTracks[1].points);
  const auto centre = SampleCentreLine(spline);
  const auto a = PlaceDressing(centre, spline.length(), world, 11);
  const auto b = PlaceDressing(centre, spline.length(), world, 11);
  const auto c = PlaceDressing(centre, spline.length(), world, 12);
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].position, b[i].position);
    EXPECT_EQ(a[i].kind, b[i].kind);
  }
  // Positions are compared only when the sizes match, which keeps the index valid in both lists;
  // one moved prop is enough.
  bool differs = a.size() != c.size();
  for (std::size_t i = 0; !differs && i < a.size(); ++i) differs = a[i].position != c[i].position;
  EXPECT_TRUE(differs) << "another seed, another layout";

  const DressingRules rules;
  // Distances count from where placement may begin, not from the centre line. The reach is cut
  // into two halves, and the outer one must hold more than twice the props: 10 inside need at
  // least 21 outside.
  const float edge = rules.ribbonHalfWidth + rules.clearance;
  int inner = 0, outer = 0;
  for (const auto& p : a) (DistanceToCentre(centre, p.position) - edge < rules.reach * 0.5f ? inner : outer)++;
  EXPECT_GT(outer, inner * 2) << inner << " props near the track, " << outer << " far out";

  // Zero density and an empty list of kinds both mean no props, not an error.
  EXPECT_TRUE(PlaceDressing(centre, spline.length(), World({PropKind::Clover}, 0.0f), 11).empty());
  EXPECT_TRUE(PlaceDressing(centre, spline.length(), World({}), 11).empty());
}

namespace {
struct DressFixture : TrackFixture {
  engine::SceneObject& Level() {
    // The greens written here differ from the world's ground colours, so matching colours after
    // dressing prove a repaint. The test finds Ground and Meadow/Patch by these names.
    const std::string json = R"({"name": "Level", "components": [{"type": "LevelOrigin", "seed": 5}], "children": [
      {"name": "Ground", "components": [{"type": "MeshRenderer", "mesh": "Plane", "color": "#8ED16F"}]},
      {"name": "Meadow", "children": [{"name": "Patch", "components": [{"type": "MeshRenderer", "mesh": "Cylinder", "color": "#79BE5C"}]}]},
      {"name": "Track", "id": "track", "components": [
        {"type": "SplineComputer", "points": [[0,0,0], [0,0,20], [6,0,40], [18,0,58], [24,0,78], [20,0,98], [8,0,116]]},
        {"type": "MeshRenderer"}, {"type": "TrackRibbon", "width": 10.5}]}]})";
    return world->Instantiate(*engine::Template::ParseText(json, "Level.json"));
  }
};
}  // namespace

TEST_F(DressFixture, ALevelInItsWorld_SkyFogSunGroundRibbon_AndPropsThatAreLooksOnly) {
  engine::SceneObject& level = Level();
  engine::SceneObject& fx = world->CreateObject("Effects");
  auto& sky = fx.AddComponent<engine::Sky>();
  auto& sun = fx.AddComponent<engine::DirectionalLight>();
  const Base::WorldData w = World(kTallAndLow);
  // The first draw after seeding with 99 is noted, then the same seed is set again because that
  // draw moved the state. Any draw made by the dressing or its air would shift the next value.
  engine::Random::InitState(99);
  const float expected = engine::Random::value();
  engine::Random::InitState(99);
  WorldScenery::Dress(w, &level, &sky, &sun);
  for (int i = 0; i < 30; ++i) Frame();  // the air's particles stream out
  EXPECT_EQ(engine::Random::value(), expected) << "dressing and its air draw nothing from the game's random numbers";

  EXPECT_EQ(sky.topColor(), w.skyTop);
  EXPECT_EQ(sky.horizonColor(), w.skyHorizon) << "the fog takes the world's horizon";
  EXPECT_EQ(sky.fogStart, 41.0f);
  EXPECT_EQ(sky.fogEnd, 105.0f);
  EXPECT_EQ(sun.color, w.lightColor);
  EXPECT_EQ(sun.ambient, 0.55f);
  auto colourOf = [&](engine::Transform* t) { return t->gameObject().GetComponent<engine::MeshRenderer>()->material().color(); };
  EXPECT_EQ(colourOf(level.transform().Find("Ground")), w.ground);
  EXPECT_EQ(colourOf(level.transform().Find("Meadow")->Find("Patch")), w.groundPatch);
  const auto* ribbon = level.GetComponentInChildren<TrackRibbon>();
  EXPECT_EQ(ribbon->color, w.ribbon);
  const auto& ribbonMesh = *ribbon->GetComponent<engine::MeshRenderer>()->mesh();
  ASSERT_FALSE(ribbonMesh.colors.empty());
  EXPECT_NE(std::find(ribbonMesh.colors.begin(), ribbonMesh.colors.end(), w.ribbon), ribbonMesh.colors.end())
      << "the ribbon is rebuilt in the world's colour";

  engine::Transform* dressing = level.transform().Find("SetDressing");
  ASSERT_NE(dressing, nullptr);
  ASSERT_GT(dressing->childCount(), 20u);
  // Collects mesh addresses, not contents, to show sharing: six kinds in two accents allow at most
  // 12 models for more than 20 props.
  std::set<const engine::Mesh*> meshes;
  for (engine::Transform* prop : dressing->children()) {
    auto* r = prop->gameObject().GetComponent<engine::MeshRenderer>();
    ASSERT_NE(r, nullptr);
    meshes.insert(r->mesh().get());
    EXPECT_NE(r->mesh()->lowDetail, nullptr) << "a coarser model for the distance";
    EXPECT_LT(r->mesh()->lowDetail->triangleCount(), r->mesh()->triangleCount());
  }
  EXPECT_TRUE(dressing->gameObject().GetComponentsInChildren<engine::Collider>(true).empty()) << "props collide with nothing";
  // A lantern's panes are drawn unshaded in the glow's colour, with a halo: lit at dusk.
  int lanterns = 0;
  for (engine::Transform* prop : dressing->children()) {
    if (prop->gameObject().name() != "Lantern") continue;
    ++lanterns;
    engine::Transform* light = prop->Find("Light");
    engine::Transform* halo = prop->Find("Halo");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(halo, nullptr);
    const engine::Material& pane = light->gameObject().GetComponent<engine::MeshRenderer>()->material();
    EXPECT_EQ(pane.shader(), engine::ShaderKind::Unlit);
    EXPECT_FALSE(pane.isTransparent());
    const auto* glow = halo->gameObject().GetComponent<engine::Glow>();
    ASSERT_NE(glow, nullptr);
    EXPECT_GT(glow->strength, 0.0f);
    EXPECT_GT(glow->size, PropMeshes::LightOf(Base::PropKind::Lantern)->size.x) << "the halo reaches beyond the panes";
    EXPECT_EQ(halo->position(), light->position()) << "around the panes";
  }
  EXPECT_GT(lanterns, 0);
  // What drifts in the air: the world's particles, in world space, streaming.
  engine::Transform* air = level.transform().Find("Air");
  ASSERT_NE(air, nullptr);
  auto* particles = air->gameObject().GetComponent<engine::ParticleSystem>();
  ASSERT_NE(particles, nullptr);
  EXPECT_EQ(particles->startColor, w.air->color);
  EXPECT_EQ(particles->simulationSpace, engine::ParticleSimulationSpace::World);
  EXPECT_FALSE(particles->particles().empty());
  EXPECT_TRUE(air->gameObject().GetComponentsInChildren<engine::Collider>(true).empty());
  // One model a kind and accent, shared, so that alike props draw as one batch.
  EXPECT_LE(meshes.size(), kTallAndLow.size() * w.dressingColors.size());
  // Dressing again (a reload) replaces the props rather than adding to them.
  const std::size_t props = dressing->childCount();
  // The old dressing may be destroyed from here on, which is why its child count was read first
  // and its pointer isn't used again.
  WorldScenery::AddDressing(w, level);
  Frame();
  // Replaced objects may still be listed while they wait for destruction, so those are left out.
  // Two living sets would add up to twice the props.
  std::size_t count = 0;
  for (engine::Transform* child : level.transform().children())
    if (child->gameObject().name() == "SetDressing" && !child->gameObject().isDestroyRequested()) count += child->childCount();
  EXPECT_EQ(count, props);
}

// The fog starts past the farthest a track object matters from the camera (the camera's
// distance behind the bee and the look ahead), so an object reads in its own colour, not
// the haze's, whenever the player has to act on it.
TEST(SetDressing, ShippedWorlds_FogStartsBeyondWhereTrackObjectsMatter) {
  const DressingRules rules;
  const Base::WorldList worlds = Base::WorldList::Load();
  // An empty list would let the loop pass without checking a single world.
  ASSERT_FALSE(worlds.worlds().empty());
  for (const Base::WorldData& w : worlds.worlds()) {
    // Taken from the default rules, so lengthening the view there also raises what the shipped
    // worlds must meet.
    EXPECT_GE(w.fogStart, rules.viewBehind + rules.viewAhead) << w.file;
    EXPECT_GT(w.fogEnd, w.fogStart) << w.file;
  }
}
