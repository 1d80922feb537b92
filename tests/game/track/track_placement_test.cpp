/*
 * These tests build a level from JSON text, let TrackPlacement put objects on a spline, and
 * compare the resulting poses with samples taken straight from the same spline. Placement has
 * happened by the time Instantiate returns, so poses are checked without running a frame. The
 * level is moved and turned away from the origin, which exposes any mix-up between local and world
 * space.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/template.h"
#include "engine/spline/spline_computer.h"
#include "game/track/i_follower.h"
#include "game/track/track_placement.h"
#include "track_fixture.h"

namespace {

// The points bend sideways and climb by 2, so the track's right and forward differ from the
// level's own axes along the way.
constexpr const char* kCurve = "[[0,0,0], [0,0,20], [10,0,40], [30,2,50], [60,2,55]]";

struct PlacementFixture : TrackFixture {
  // A level whose track is listed after the objects on it, and which stands away from
  // the origin: placement must not depend on either.
  engine::SceneObject& Level(const std::string& objects, glm::vec3 at = glm::vec3(100, 0, -30)) {
    // The objects text goes in front of the track entry and is followed by a comma, so it must
    // hold at least one JSON object and no trailing comma.
    std::string json = R"({"name": "Level", "position": [)" + std::to_string(at.x) + "," + std::to_string(at.y) + "," +
                       std::to_string(at.z) + R"(], "rotation": [0, 40, 0], "children": [)" + objects +
                       R"(, {"name": "Track", "id": "track", "components": [{"type": "SplineComputer", "points": )" + kCurve +
                       "}]}]}";
    return world->Instantiate(*engine::Template::ParseText(json, "Level.json"));
  }
  // Looks the spline up by object name and dereferences without a check, so it fits levels made by
  // Level.
  static engine::SplineComputer& Track(engine::SceneObject& level) {
    return *level.transform().Find("Track")->gameObject().GetComponent<engine::SplineComputer>();
  }
  static engine::Transform& Child(engine::SceneObject& level, const char* name) { return *level.transform().Find(name); }
};

}  // namespace

TEST_F(PlacementFixture, PutsTheObjectAtItsPercentAndOffset_InTheTracksFrame_KeepingItsAuthoredTurn) {
  engine::SceneObject& level = Level(R"(
    {"name": "Plain", "components": [{"type": "TrackPlacement", "track": "#track", "percent": 0.5, "offset": [2, 1]}]},
    {"name": "Turned", "rotation": [0, 90, 0],
     "components": [{"type": "TrackPlacement", "track": "#track", "percent": 0.5, "offset": [0, 0]}]},
    {"name": "Free", "rotation": [0, 90, 0],
     "components": [{"type": "TrackPlacement", "track": "#track", "percent": 0.25, "alignToTrack": false}]})");
  // The sample's position, right, up and forward are in world space, like the transform values
  // they are compared with.
  engine::SplineSample s = Track(level).Evaluate(0.5);
  engine::Transform& plain = Child(level, "Plain");
  // The offset [2, 1] means 2 along the track's right and 1 along its up, not along the world or
  // level axes.
  EXPECT_NEAR(glm::distance(plain.position(), s.position + s.right * 2.0f + s.up * 1.0f), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::dot(plain.forward(), s.forward), 1.0f, 1e-4f);
  // The authored turn is applied on top of the track's direction: 90 degrees about y takes forward
  // to right, so the object faces along the sample's right.
  EXPECT_NEAR(glm::dot(Child(level, "Turned").forward(), s.right), 1.0f, 1e-4f);
  engine::Transform& free = Child(level, "Free");
  EXPECT_NEAR(glm::distance(free.position(), Track(level).EvaluatePosition(0.25)), 0.0f, 1e-3f);
  // Without alignment the track's direction plays no part. The object's own 90 degrees turn +z
  // into +x, and the level's 40 degrees then act on that as on any child.
  EXPECT_NEAR(glm::dot(free.forward(), level.transform().rotation() * glm::vec3(1, 0, 0)), 1.0f, 1e-4f);
}

// The follower is listed before the placement on purpose: it must record its original position
// after the placement has run, whatever the order of the components. Otherwise it would keep the
// unplaced position.
TEST_F(PlacementFixture, APickupRecordsItsPlacedPose_BeforeItsFirstFrame) {
  engine::SceneObject& level = Level(R"(
    {"name": "Pickup", "components": [{"type": "IFollower"},
      {"type": "TrackPlacement", "track": "#track", "percent": 0.7, "offset": [-2, 0]}]})");
  Frame();
  auto* f = Child(level, "Pickup").gameObject().GetComponent<IFollower>();
  engine::SplineSample s = Track(level).Evaluate(0.7);
  EXPECT_NEAR(glm::distance(f->originalPosition, s.position - s.right * 2.0f), 0.0f, 1e-3f);
}

TEST_F(PlacementFixture, BrokenPlacements_WarnAndStaySafe) {
  engine::SceneObject& level = Level(R"(
    {"name": "NoTrack", "position": [1, 2, 3], "components": [{"type": "TrackPlacement", "percent": 0.5}]},
    {"name": "Beyond", "components": [{"type": "TrackPlacement", "track": "#track", "percent": 1.5}]},
    {"name": "Before", "components": [{"type": "TrackPlacement", "track": "#track", "percent": -0.2}]})");
  EXPECT_TRUE(Logged("NoTrack: TrackPlacement has no track"));
  // Without a track there is nothing to compute a pose from, so the authored local position stays.
  EXPECT_NEAR(glm::distance(Child(level, "NoTrack").localPosition(), glm::vec3(1, 2, 3)), 0.0f, 1e-5f);
  EXPECT_TRUE(Logged("Beyond: TrackPlacement percent"));
  // A percent outside 0 to 1 is pulled to the nearer end: 1.5 gives the end of the track and -0.2
  // its start.
  EXPECT_NEAR(glm::distance(Child(level, "Beyond").position(), Track(level).EvaluatePosition(1.0)), 0.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(Child(level, "Before").position(), Track(level).EvaluatePosition(0.0)), 0.0f, 1e-3f);

  auto& odd = Child(level, "Before").gameObject().AddComponent<TrackPlacement>();
  odd.track = &Track(level);
  // NaN compares false with both bounds, so a clamp made of plain comparisons can let it through.
  // The component is added by hand here, and Place is called once its fields are set.
  odd.percent = std::numeric_limits<float>::quiet_NaN();
  odd.Place();
  glm::vec3 p = odd.transform().position();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
}
