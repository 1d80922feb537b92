/*
 * Drives a follower along splines in a small world, frame by frame, and checks where it stands,
 * which way it faces and how often it reports an arrival. The fixture lays a main track from z = 0
 * to 100 and a bonus track from z = 200 to 300, so on the main track a z position reads directly
 * as percent of the way. Tests set speed, direction, clip range or wrap mode, let time pass with
 * Run, then compare the position with speed times time. The arrivals are gathered in two lists by
 * handlers added in SetUp.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/template.h"
#include "engine/core/world.h"
#include "engine/spline/spline_follower.h"

using namespace engine;

namespace {
constexpr float kDt = 1.0f / 60.0f;

// The pointers refer to components that belong to `world`; a test that destroys an object must not
// use its pointer afterwards.
struct FollowerFixture : ::testing::Test {
  World world;
  SplineComputer* track = nullptr;
  SplineComputer* bonus = nullptr;
  SplineFollower* follower = nullptr;
  std::vector<double> ends, beginnings;

  void SetUp() override {
    track = &world.CreateObject("Track").AddComponent<SplineComputer>();
    track->SetPoints({{0, 0, 0}, {0, 0, 50}, {0, 0, 100}});  // 100 units straight ahead
    bonus = &world.CreateObject("Bonus").AddComponent<SplineComputer>();
    bonus->SetPoints({{0, 0, 200}, {0, 0, 300}});
    follower = &world.CreateObject("Bee").AddComponent<SplineFollower>();
    follower->spline = track;
    // Placed at the start before the handlers are added, so the lists hold only what happens after
    // the set-up.
    follower->Restart(0.0);
    follower->onEndReached.Add([this](double p) { ends.push_back(p); });
    follower->onBeginningReached.Add([this](double p) { beginnings.push_back(p); });
  }
  void Run(float seconds) {
    // Rounded, not cut off: 4.1 s has to give 246 frames even if the division comes out just below
    // that.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) world.Tick(kDt);
  }
  glm::vec3 Pos() { return follower->transform().position(); }
};
}  // namespace

TEST_F(FollowerFixture, StandsStillAtSpeedZero_ThenCoversSpeedTimesTime) {
  Run(1.0f);
  EXPECT_NEAR(Pos().z, 0.0f, 1e-4f) << "a follower stands still until it is given a speed";
  follower->followSpeed = 10.0f;
  Run(2.0f);
  EXPECT_NEAR(Pos().z, 20.0f, 0.02f);
  EXPECT_TRUE(ends.empty());
}

TEST_F(FollowerFixture, KeepsItsPace_ThroughTightBends) {
  // Uneven gaps and sharp turns: a follower that moved by curve parameter instead of by distance
  // would speed up and slow down here.
  track->SetPoints({{0, 0, 0}, {0, 0, 20}, {2, 0, 23}, {5, 0, 22}, {6, 0, 15}, {9, 0, 11}, {14, 0, 14}, {15, 0, 30}});
  follower->Restart(0.0);
  follower->followSpeed = 12.0f;
  glm::vec3 prev = Pos();
  for (int i = 0; i < 120 && ends.empty(); ++i) {
    world.Tick(kDt);
    // The step that reaches the end is cut short by it, so it is not measured.
    if (!ends.empty()) break;
    float step = glm::length(Pos() - prev);
    // At 12 units a second a frame covers 0.2 units, and 3 % of that allows 0.006. The straight
    // line between two positions is a little shorter than the curve.
    EXPECT_NEAR(step, 12.0f * kDt, 0.03f * 12.0f * kDt) << "frame " << i;
    prev = Pos();
  }
}

TEST_F(FollowerFixture, EndReached_FiresOncePerArrival_AtTheEndOfTheClipRange) {
  follower->SetClipRange(0.0, 0.5);
  follower->followSpeed = 30.0f;
  // 90 units' worth of time for a range of 50: the end is reached after about 1.7 s, and the rest
  // is spent standing there.
  Run(3.0f);
  ASSERT_EQ(ends.size(), 1u) << "standing at the end does not fire again";
  EXPECT_DOUBLE_EQ(ends[0], 0.5);
  EXPECT_NEAR(Pos().z, 50.0f, 1e-3f);
  // Moving back off the end and forward again is a new arrival.
  follower->followSpeed = -30.0f;
  // Goes back 15 units to z = 35; the second of forward travel that follows would cover 30, so it
  // meets the end again. The start is never touched, hence no beginnings at the bottom.
  Run(0.5f);
  follower->followSpeed = 30.0f;
  Run(1.0f);
  EXPECT_EQ(ends.size(), 2u);
  // So is a wider range.
  follower->SetClipTo(0.8);
  // From 50 to 80 takes one second at this speed, and the second one shows that it again fires
  // only once.
  Run(2.0f);
  ASSERT_EQ(ends.size(), 3u);
  EXPECT_DOUBLE_EQ(ends[2], 0.8);
  EXPECT_TRUE(beginnings.empty());
}

TEST_F(FollowerFixture, AHandlerThatSwitchesSplines_GetsASecondArrivalAtTheClippedEnd) {
  // As the end of a level does it: on the first arrival, go on along the bonus spline
  // clipped to its first 17 %.
  int calls = 0;
  follower->onEndReached.Add([&](double) {
    // Without this the arrival on the bonus spline would restart it, and the follower would never
    // come to rest.
    if (++calls > 1) return;
    follower->spline = bonus;
    follower->Restart(0.0);
    follower->SetClipRange(0.0, 0.17);
  });
  follower->followSpeed = 25.0f;
  // The 100 units take 4 s at this speed, leaving 0.1 s, or 2.5 units, on the bonus spline: about
  // z = 202.5. The 0.6 allowed below is more than the 0.42 units of one frame.
  Run(4.1f);
  ASSERT_EQ(calls, 1);
  EXPECT_EQ(follower->spline.get(), bonus);
  EXPECT_NEAR(Pos().z, 200.0f + 25.0f * (4.1f - 4.0f), 0.6f) << "continues from the bonus spline's start";
  Run(1.0f);
  EXPECT_EQ(calls, 2);
  // 17 % of the 100-unit bonus spline, counted from its start at 200.
  EXPECT_NEAR(Pos().z, 217.0f, 1e-3f);
  Run(1.0f);
  EXPECT_EQ(calls, 2);
}

TEST_F(FollowerFixture, NegativeSpeedOrBackwardDirection_TravelsBack_AndStopsAtTheBeginning) {
  struct Case {
    float speed;
    SplineDirection direction;
    float expectedZ;  // after 1 s from the middle
  };
  // The sign of the speed and the direction multiply: a negative speed with Backward travels
  // forward again. One second at 10 units moves the follower from 50 to 40 or 60.
  const Case cases[] = {{-10, SplineDirection::Forward, 40},
                        {10, SplineDirection::Backward, 40},
                        {-10, SplineDirection::Backward, 60},
                        {10, SplineDirection::Forward, 60}};
  for (const Case& c : cases) {
    follower->Restart(0.5);
    follower->followSpeed = c.speed;
    follower->direction = c.direction;
    Run(1.0f);
    EXPECT_NEAR(Pos().z, c.expectedZ, 0.02f) << c.speed << " " << EnumName(c.direction);
  }
  beginnings.clear();
  // 5 units from the start at 40 a second: there after an eighth of a second, so the rest of the
  // run would show a repeated event.
  follower->Restart(0.05);
  follower->followSpeed = 40.0f;
  follower->direction = SplineDirection::Backward;
  Run(1.0f);
  EXPECT_NEAR(Pos().z, 0.0f, 1e-4f);
  EXPECT_EQ(beginnings.size(), 1u);
  EXPECT_TRUE(ends.empty()) << "the start of the track is not its end";
}

TEST_F(FollowerFixture, Facing_FollowsTravel_OnlyWithDirectionRotation) {
  follower->Restart(0.5);
  follower->followSpeed = 5.0f;
  follower->direction = SplineDirection::Backward;
  follower->applyDirectionRotation = true;
  Run(0.1f);
  EXPECT_NEAR(follower->transform().forward().z, -1.0f, 1e-4f);
  follower->applyDirectionRotation = false;  // thrown back while still facing ahead
  // Still travelling backward; only the facing turns round.
  Run(0.1f);
  EXPECT_NEAR(follower->transform().forward().z, 1.0f, 1e-4f);
}

TEST_F(FollowerFixture, Offsets_AreInTheSplinesFrame_AndShowInTheSameFrame) {
  track->SetPoints({{0, 0, 0}, {100, 0, 0}});  // heading +X: right is -Z
  follower->Restart(0.5);
  world.Tick(kDt);
  follower->motion.offset = {2.0f, 1.0f};
  follower->motion.rotationOffset = {0.0f, 0.0f, 30.0f};
  world.Tick(kDt);  // written during Update, placed by LateUpdate of the same frame
  glm::vec3 p = Pos();
  EXPECT_NEAR(p.x, 50.0f, 1e-3f);
  EXPECT_NEAR(p.y, 1.0f, 1e-4f);
  // The offset's x goes to the spline's right, here -Z, so 2 becomes z = -2, while its y goes up.
  // A follower that used world axes would have moved along x instead.
  EXPECT_NEAR(p.z, -2.0f, 1e-4f);
  glm::quat expected = Transform::LookRotation({1, 0, 0}, {0, 1, 0}) * Transform::Euler({0, 0, 30});
  // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
  EXPECT_NEAR(std::abs(glm::dot(follower->transform().rotation(), expected)), 1.0f, 1e-5f);
}

TEST_F(FollowerFixture, RestartAndClip_KeepTheFollowerInsideTheRange) {
  follower->SetClipRange(0.2, 0.6);
  follower->Restart(0.0);
  // The start asked for lies before the range and is moved up to its beginning.
  EXPECT_DOUBLE_EQ(follower->percent(), 0.2);
  follower->SetClipRange(0.7, 0.3);  // a `to` below `from` is raised to it
  EXPECT_DOUBLE_EQ(follower->clipTo(), 0.7);
  // The range is now the single point 0.7, and narrowing it moves a follower already placed.
  EXPECT_DOUBLE_EQ(follower->percent(), 0.7);
  follower->SetClipRange(-1.0, 4.0);
  EXPECT_DOUBLE_EQ(follower->clipFrom(), 0.0);
  EXPECT_DOUBLE_EQ(follower->clipTo(), 1.0);
}

TEST_F(FollowerFixture, ALongFrame_StopsAtTheEnd_AndLoopModeLaps) {
  follower->followSpeed = 10.0f;
  // One frame worth 300 units: the follower must be held at 100 and not placed beyond it, with a
  // single arrival.
  world.Tick(30.0f);
  EXPECT_NEAR(Pos().z, 100.0f, 1e-3f);
  EXPECT_EQ(ends.size(), 1u);
  follower->wrapMode = SplineWrapMode::Loop;
  follower->Restart(0.0);
  follower->followSpeed = 40.0f;
  Run(3.0f);  // 120 units on a 100-unit track
  // 120 units are one lap and 20 more. Passing the end while looping counts as an arrival too,
  // which makes the second entry in `ends`.
  EXPECT_NEAR(Pos().z, 20.0f, 0.05f);
  EXPECT_EQ(ends.size(), 2u);
}

TEST_F(FollowerFixture, WithoutASplineOrWithAZeroLengthOne_NothingBreaks) {
  follower->spline = nullptr;
  follower->followSpeed = 10.0f;
  follower->transform().SetPosition({1, 2, 3});
  Run(0.5f);
  // With no spline to follow, the position set by hand is left alone.
  EXPECT_EQ(Pos(), glm::vec3(1, 2, 3));
  // A single point makes a spline of length zero, where dividing by the length to get a percent
  // would fail.
  track->SetPoints({{4, 0, 4}});
  follower->spline = track;
  Run(0.5f);
  EXPECT_EQ(Pos(), glm::vec3(4, 0, 4));
  EXPECT_EQ(ends.size(), 1u) << "a track of no length is at its end at once";
  // The spline's object destroyed under the follower.
  world.Destroy(track->gameObject());
  Run(0.5f);
  // The follower's reference has to turn empty once the track is gone, not point to a dead
  // component.
  EXPECT_FALSE(follower->spline);
}

TEST(SplineFollowerAuthored, ATemplate_PlacesTheFollowerAtItsStartPercent_OnAMovedTrack) {
  World world;
  auto tpl = Template::ParseText(R"({"name": "Level", "position": [10, 0, 0], "children": [
      {"name": "Track", "id": "track", "components": [
         {"type": "SplineComputer", "points": [[0, 0, 0], [0, 0, 40]]}]},
      {"name": "Bee", "components": [
         {"type": "SplineFollower", "spline": "#track", "startPercent": 0.25, "clipTo": 0.5,
          "direction": "Forward", "motion": {"offset": [1, 0]}}]}]})",
                                 "level.json");
  SceneObject& level = world.Instantiate(*tpl);
  // Children keep the order of the template, so index 1 is the follower.
  auto* f = level.transform().GetChild(1)->gameObject().GetComponent<SplineFollower>();
  ASSERT_NE(f, nullptr);
  EXPECT_DOUBLE_EQ(f->clipTo(), 0.5);
  glm::vec3 p = f->transform().position();
  // No frame has run: the template alone placed it. The level's 10 plus the sideways offset of 1
  // gives x = 11, and a quarter of the 40-unit track gives z = 10.
  EXPECT_NEAR(p.x, 11.0f, 1e-4f);
  EXPECT_NEAR(p.z, 10.0f, 1e-4f);
  // An unknown direction is refused when the text is read, before anything is built from it.
  EXPECT_THROW(Template::ParseText(R"({"components": [{"type": "SplineFollower", "direction": "Sideways"}]})", "bad.json"),
               DataError);
}

TEST_F(FollowerFixture, AScaledTrack_IsLongerInTheWorld_AndTheFollowerKeepsItsWorldPace) {
  // Scaled by its own transform and by a parent's: 100 authored units become 300.
  auto& parent = world.CreateObject("Holder");
  parent.transform().SetLocalScale(glm::vec3(1.5f));
  track->transform().SetParent(&parent.transform(), false);
  track->transform().SetLocalScale(glm::vec3(2.0f));
  // 100 times 1.5 from the parent times 2 of its own.
  EXPECT_NEAR(track->CalculateLength(), 300.0, 0.5);
  EXPECT_NEAR(track->spline().length(), 100.0, 0.2) << "the curve itself is as authored";
  follower->Restart(0.0);
  follower->followSpeed = 10.0f;
  Run(3.0f);
  // If the pace were counted in authored units, 30 of them would be 30 % of the track and not 10
  // %.
  EXPECT_NEAR(follower->percent(), 30.0 / 300.0, 0.002) << "30 world units of 300";
  EXPECT_NEAR(Pos().z, 30.0f, 0.1f);
}

// A placement reuses the sample, the turn and the parent's inverse it made last time only
// while what they came from stands: a moved or reshaped track, a moved parent and new
// offsets all show, to the bit of a placement made from scratch.
TEST_F(FollowerFixture, APlacement_AfterTheTrackTheParentOrTheOffsetsChanged_IsMadeFromThemAnew) {
  SceneObject& holder = world.CreateObject("Holder");
  ASSERT_TRUE(follower->transform().SetParent(&holder.transform(), false));
  follower->Restart(0.3);
  // Each input changes at its own interval, so changes come alone and together: round 0 changes
  // everything, round 25 only the parent's position, and rounds such as 1, 11 and 13 nothing,
  // where the kept values are used again.
  for (int i = 0; i < 40; ++i) {
    const float t = static_cast<float>(i);
    if (i % 3 == 0) track->transform().SetPosition({t, 0.5f * t, 0});
    if (i % 4 == 0) track->transform().SetRotation(Transform::Euler({0, 3.0f * t, 0}));
    if (i % 5 == 0) holder.transform().SetPosition({0, 0, -t});
    if (i % 6 == 0) holder.transform().SetRotation(Transform::Euler({t, 0, 2.0f * t}));
    if (i % 7 == 0) track->SetPoints({{0, 0, 0}, {t, 0, 50}, {0, t, 100}});
    if (i % 2 == 0) follower->motion.offset = {0.1f * t, -0.05f * t};
    if (i % 8 == 0) follower->motion.rotationOffset = {0, 0, t};
    if (i % 9 == 0) follower->SetPercent(0.3 + 0.01 * i);
    // Called directly, with no frame in between, so the result depends only on the changes just
    // made.
    follower->ApplyPlacement();

    const SplineSample s = track->Evaluate(follower->percent());
    // Inside this loop `world` is the expected point and hides the fixture's World.
    const glm::vec3 world = s.position + s.right * follower->motion.offset.x + s.up * follower->motion.offset.y;
    const Transform& parent = holder.transform();
    // Compared exactly, so the sums above must be done in the same order as in the follower: float
    // addition in another order can differ in the last bit.
    EXPECT_EQ(follower->transform().localPosition(), glm::vec3(parent.worldToLocalMatrix() * glm::vec4(world, 1.0f))) << i;
    const glm::quat turn = Transform::LookRotation(s.forward, s.up) * Transform::Euler(follower->motion.rotationOffset);
    EXPECT_EQ(follower->transform().localRotation(), glm::normalize(glm::inverse(parent.rotation()) * turn)) << i;
  }
}
