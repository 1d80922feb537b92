#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "engine/spline/spline_computer.h"
#include "game/player/player_movement_control.h"
#include "game/track/interactable_base.h"
#include "game/track/run_in.h"
#include "game/track/track_ribbon.h"
#include "tests/game/track/track_fixture.h"

namespace {
// Every shipped level, by resource name ("Levels/MainLevels/Level01").
std::vector<std::string> ShippedLevels() {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  const fs::path root = fs::path(BEELINE_SOURCE_DIR) / "assets";
  for (const char* list : {"Levels/TutorialLevels", "Levels/MainLevels"})
    for (const auto& e : fs::directory_iterator(root / list))
      if (e.path().extension() == ".json") names.push_back(std::string(list) + "/" + e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The width of each row of a ribbon's mesh, from its start: the first and last vertex of
// each row stand on its two edges.
std::vector<float> RowWidths(const engine::MeshRenderer& renderer, std::size_t perRow) {
  std::vector<float> widths;
  const engine::Mesh* mesh = renderer.mesh().get();
  if (!mesh || perRow < 2) return widths;
  for (std::size_t at = 0; at + perRow <= mesh->positions.size(); at += perRow)
    widths.push_back(glm::distance(mesh->positions[at], mesh->positions[at + perRow - 1]));
  return widths;
}

struct RunInFixture : TrackFixture {};
}  // namespace

// The slab continues the road: it starts where the road ends, as wide as the road, and
// widens without a step to its own width.
TEST_F(RunInFixture, InEveryShippedLevel_TheBonusSlabStartsWhereTheRoadEnds_AsWide_AndWidensSmoothly) {
  for (const std::string& name : ShippedLevels()) {
    SCOPED_TRACE(name);
    world = std::make_unique<engine::World>();
    engine::SceneObject& level = world->Instantiate(name);
    Frame();
    auto* runIn = level.GetComponentInChildren<RunIn>();
    ASSERT_NE(runIn, nullptr);
    engine::SplineComputer* road = runIn->Track();
    ASSERT_NE(road, nullptr) << "the road that ends where the slab starts";
    const auto* slab = runIn->GetComponent<engine::SplineComputer>();
    EXPECT_LT(glm::distance(road->EvaluatePosition(1.0), slab->EvaluatePosition(0.0)), 0.15f);
    const float roadWidth = road->GetComponent<TrackRibbon>()->width;
    const auto* ribbon = runIn->GetComponent<TrackRibbon>();
    const std::vector<float> rows = RowWidths(*runIn->GetComponent<engine::MeshRenderer>(), 6);
    ASSERT_GT(rows.size(), 30u);
    EXPECT_NEAR(rows.front(), roadWidth, 0.01f) << "as wide as the road where it meets it";
    // Its near edge lies over the road's last stretch, so no ground shows between them.
    const engine::Mesh& mesh = *runIn->GetComponent<engine::MeshRenderer>()->mesh();
    const glm::vec3 nearEdge = runIn->transform().TransformPoint((mesh.positions[0] + mesh.positions[5]) * 0.5f);
    const double roadLength = road->CalculateLength();
    EXPECT_GT((1.0 - road->Project(nearEdge)) * roadLength, 0.5) << "overlaps the road's end";
    EXPECT_LT(glm::distance(nearEdge, road->EvaluatePosition(road->Project(nearEdge))), 0.2f) << "over the road";
    EXPECT_NEAR(rows.back(), ribbon->width, 0.01f);
    float widest = 0.0f, biggestStep = 0.0f;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      EXPECT_GE(rows[i], rows[i - 1] - 1e-3f) << "row " << i << " narrows";
      biggestStep = std::max(biggestStep, rows[i] - rows[i - 1]);
      widest = std::max(widest, rows[i]);
    }
    EXPECT_LT(biggestStep, 1.0f) << "widens smoothly, a metre of row at a time";
    EXPECT_NEAR(widest, ribbon->width, 0.01f);
  }
}

// The last seconds of the road are never empty: from the track's last own object to the
// end of the road (where the honey sky comes), nothing lies further apart than a second
// and a half of flight, and the line leads on over the slab. Only coins are added.
TEST_F(RunInFixture, InEveryShippedLevel_TheRunInFillsTheLastStretch_WithCoinsOnly) {
  for (const std::string& name : ShippedLevels()) {
    SCOPED_TRACE(name);
    world = std::make_unique<engine::World>();
    engine::SceneObject& level = world->Instantiate(name);
    // What the level itself holds, before the run-in is built at the first frame.
    std::vector<InteractableBase*> own = level.GetComponentsInChildren<InteractableBase>();
    std::size_t followers = 0, knocks = 0;
    for (auto* o : own) {
      followers += o->Itype == InteractableType::Follower;
      knocks += o->Itype == InteractableType::KockBack;
    }
    Frame();
    auto* runIn = level.GetComponentInChildren<RunIn>();
    ASSERT_NE(runIn, nullptr);
    engine::SplineComputer* road = runIn->Track();
    ASSERT_NE(road, nullptr);
    EXPECT_GE(runIn->coins(), 3) << "something to fly through";
    const std::vector<InteractableBase*> all = level.GetComponentsInChildren<InteractableBase>();
    EXPECT_EQ(all.size(), own.size() + static_cast<std::size_t>(runIn->coins()));
    std::size_t followersAfter = 0, knocksAfter = 0, onSlab = 0;
    const double length = road->CalculateLength();
    double lastOwn = 0.0;
    for (auto* o : own) lastOwn = std::max(lastOwn, road->Project(o->transform().position()) * length);
    std::vector<double> along{lastOwn, length};
    for (auto* o : all) {
      followersAfter += o->Itype == InteractableType::Follower;
      knocksAfter += o->Itype == InteractableType::KockBack;
      if (std::find(own.begin(), own.end(), o) != own.end()) continue;
      EXPECT_EQ(o->Itype, InteractableType::ExtraPoint);
      const double at = road->Project(o->transform().position());
      if (at > 0.9999) ++onSlab;
      along.push_back(at * length);
    }
    EXPECT_EQ(followersAfter, followers);
    EXPECT_EQ(knocksAfter, knocks);
    EXPECT_GE(onSlab, 2u) << "the line leads on into the honey";
    std::sort(along.begin(), along.end());
    const float speed = level.GetComponentInChildren<PlayerMovementControl>()->CurrentForwardSpeed;
    double widest = 0.0;
    for (std::size_t i = 1; i < along.size(); ++i)
      if (along[i] >= lastOwn) widest = std::max(widest, along[i] - along[i - 1]);
    EXPECT_LT(widest / speed, 1.5) << "seconds with nothing to fly through before the honey sky";
  }
}

// A slab that meets no road builds nothing and says so; the ribbon's widening is bounded
// by the numbers it is given.
TEST_F(RunInFixture, ASlabThatMeetsNoRoad_BuildsNothing_AndSaysSo) {
  engine::SceneObject& level = world->CreateObject("Level");
  engine::SceneObject& far = world->Instantiate("Prefabs/BonusSpline", &level.transform());
  far.transform().SetPosition({0.0f, 0.0f, 500.0f});
  Frame();
  auto* runIn = far.GetComponent<RunIn>();
  ASSERT_NE(runIn, nullptr);
  EXPECT_EQ(runIn->Track(), nullptr);
  EXPECT_EQ(runIn->coins(), 0);
  EXPECT_TRUE(Logged("no run-in"));
  const std::vector<float> rows = RowWidths(*far.GetComponent<engine::MeshRenderer>(), 6);
  ASSERT_FALSE(rows.empty());
  EXPECT_NEAR(rows.front(), far.GetComponent<TrackRibbon>()->width, 0.01f) << "its own width throughout";
}
