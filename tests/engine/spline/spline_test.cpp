/*
 * Checks arc-length behaviour of a spline through control points: equal percent steps, lengths,
 * projection, frames, travel and ribbon meshes. Each test builds small splines from literal or
 * computed points and compares the results with hand-derived numbers, a brute-force walk or a
 * freshly built spline. Percent in [0, 1] is the common currency: Project, Travel and PercentAt
 * return it, and the Evaluate calls take it. The hairpin track is shared by the tests that need
 * uneven spacing and sharp bends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "engine/spline/spline.h"

using engine::Spline;
using engine::SplineSample;

namespace {
// A hairpin and a tight S: the kind of track where a naive parameter step would crawl in
// the bends and race on the straights.
std::vector<glm::vec3> HairpinTrack() {
  // Neighbouring points lie from about 2 to 20 units apart, and the last one climbs 2 units, so
  // both spacing and height vary.
  return {{0, 0, 0}, {0, 0, 20}, {1, 0, 22}, {3, 0, 22.5f}, {5, 0, 22}, {6, 0, 20}, {6, 0, 5},
          {8, 0, 2}, {14, 0, 2.5f}, {15, 0, 8}, {30, 2, 9}};
}

// Three unit lengths and three zero dot products prove an orthonormal frame but not its
// handedness: a mirrored right would pass too. The heading test below pins the side.
void ExpectOrthonormal(const SplineSample& s) {
  EXPECT_NEAR(glm::length(s.forward), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::length(s.up), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::length(s.right), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(s.forward, s.up), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(s.forward, s.right), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(s.up, s.right), 0.0f, 1e-4f);
}
}  // namespace

TEST(Spline, EqualPercentSteps_CoverEqualDistances_OnAStronglyCurvedTrack) {
  Spline spline(HairpinTrack());
  const int steps = 2000;
  // The arc length one step should cover. The loop measures chords, which are slightly shorter
  // than their arcs in a bend, so the limit has to leave some room.
  double expected = spline.length() / steps;
  double worst = 0.0;
  glm::vec3 prev = spline.EvaluatePosition(0.0);
  for (int i = 1; i <= steps; ++i) {
    glm::vec3 p = spline.EvaluatePosition(static_cast<double>(i) / steps);
    // Keeps the largest relative error, so one bad step in a bend cannot be averaged away by good
    // ones on the straights.
    worst = std::max(worst, std::abs(glm::length(p - prev) - expected) / expected);
    prev = p;
  }
  EXPECT_LT(worst, 0.02) << "a step of the same percent must be the same distance everywhere";
}

TEST(Spline, PassesThroughEveryControlPoint_AndKeepsItsEnds) {
  auto points = HairpinTrack();
  Spline spline(points);
  EXPECT_NEAR(glm::length(spline.EvaluatePosition(0.0) - points.front()), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::length(spline.EvaluatePosition(1.0) - points.back()), 0.0f, 1e-3f);
  // Project gives a percent, not a position, so it goes back through EvaluatePosition to show that
  // the curve really passes through the point.
  for (auto& p : points) EXPECT_LT(glm::length(spline.EvaluatePosition(spline.Project(p)) - p), 2e-3f) << p.x << "," << p.z;
  // Outside [0, 1] is the end it is beyond.
  EXPECT_EQ(spline.EvaluatePosition(-3.0), spline.EvaluatePosition(0.0));
  // Exact equality, since a percent past the end has to be clamped to 1 rather than extrapolated a
  // little.
  EXPECT_EQ(spline.EvaluatePosition(7.0), spline.EvaluatePosition(1.0));
}

TEST(Spline, Lengths_OfALineAndOfACircle) {
  // Two collinear spans of 10 and 15 units add up to 25, even though the spans are unequal.
  EXPECT_NEAR(Spline({{0, 0, 0}, {0, 0, 10}, {0, 0, 25}}).length(), 25.0, 1e-3);
  std::vector<glm::vec3> circle;
  const float r = 10.0f;
  for (int i = 0; i < 16; ++i) {
    // Sixteen points 22.5 degrees apart. The last is at 337.5 degrees, so the first point is not
    // repeated and the closing span is left to the spline.
    float a = glm::two_pi<float>() * static_cast<float>(i) / 16.0f;
    circle.emplace_back(r * std::cos(a), 0.0f, r * std::sin(a));
  }
  Spline loop(circle, true);
  // The circumference is about 62.83 and the tolerance 1% of it, about 0.63. Leaving out the
  // closing span would lose about 3.9 units and fail.
  EXPECT_NEAR(loop.length(), glm::two_pi<double>() * r, 0.01 * glm::two_pi<double>() * r);
  // A closed curve comes back to where it started.
  EXPECT_LT(glm::length(loop.EvaluatePosition(1.0) - loop.EvaluatePosition(0.0)), 1e-3f);
}

TEST(Spline, Frame_FollowsTheHeading_WithWorldUpOnAFlatTrack) {
  Spline spline({{0, 0, 0}, {10, 0, 0}, {20, 0, 0}});
  SplineSample s = spline.Evaluate(0.5);
  EXPECT_NEAR(s.forward.x, 1.0f, 1e-5f);
  EXPECT_NEAR(s.up.y, 1.0f, 1e-5f);
  // Fixes the handedness: with forward +X and up +Y, right is cross(up, forward), which is -Z.
  EXPECT_NEAR(s.right.z, -1.0f, 1e-5f) << "heading +X, right is -Z in the left-handed frame";
  // Takes 51 samples with both ends included, so the frames at the first and last point are
  // checked as well as those in the bends.
  for (int i = 0; i <= 50; ++i) ExpectOrthonormal(Spline(HairpinTrack()).Evaluate(i / 50.0));
}

TEST(Spline, AuthoredUps_TiltTheFrame_AndAVerticalClimbStillHasOne) {
  Spline banked;
  // One up vector per point, deliberately not of unit length. (1, 1, 0) is already perpendicular
  // to the +Z heading, so normalising alone gives 0.7071 in x and y.
  banked.SetPoints({{0, 0, 0}, {0, 0, 10}}, {{1, 1, 0}, {1, 1, 0}});
  SplineSample s = banked.Evaluate(0.5);
  EXPECT_NEAR(s.up.x, std::sqrt(0.5f), 1e-4f);
  EXPECT_NEAR(s.up.y, std::sqrt(0.5f), 1e-4f);
  // The heading is parallel to world up, so their cross product is zero and cannot supply a right
  // vector. The checks ask for a valid frame but leave open which way its up points.
  SplineSample climb = Spline({{0, 0, 0}, {0, 10, 0}}).Evaluate(0.5);
  ExpectOrthonormal(climb);
  EXPECT_NEAR(climb.forward.y, 1.0f, 1e-5f);
}

TEST(Spline, DegeneratePoints_GiveUsableSamples) {
  struct Case {
    const char* what;
    std::vector<glm::vec3> points;
  };
  // Each case has a zero-length span or no span at all, where dividing by a length or normalising
  // a tangent would give NaN.
  const Case cases[] = {
      {"no points", {}},
      {"one point", {{3, 4, 5}}},
      {"two equal points", {{1, 1, 1}, {1, 1, 1}}},
      {"a repeated point in the middle", {{0, 0, 0}, {0, 0, 5}, {0, 0, 5}, {5, 0, 10}}},
  };
  for (const Case& c : cases) {
    Spline spline(c.points);
    for (double p : {0.0, 0.3, 1.0}) {
      SplineSample s = spline.Evaluate(p);
      for (int k = 0; k < 3; ++k) {
        // The right vector needs no check here: a NaN in it makes the EXPECT_NEAR comparisons in
        // ExpectOrthonormal fail.
        EXPECT_TRUE(std::isfinite(s.position[k]) && std::isfinite(s.forward[k]) && std::isfinite(s.up[k])) << c.what;
      }
      ExpectOrthonormal(s);
    }
    // With zero total length there is no distance to divide by, yet the percent must still be a
    // finite number.
    EXPECT_TRUE(std::isfinite(spline.Project({9, 9, 9}))) << c.what;
  }
  EXPECT_EQ(Spline({{3, 4, 5}}).EvaluatePosition(0.7), glm::vec3(3, 4, 5));
}

TEST(Spline, Travel_MovesByDistance_AndStopsAtTheEnds) {
  Spline spline({{0, 0, 0}, {0, 0, 100}});
  EXPECT_NEAR(spline.Travel(0.2, 30.0), 0.5, 1e-9);
  EXPECT_NEAR(spline.Travel(0.2, -30.0), 0.0, 1e-9);
  EXPECT_NEAR(spline.Travel(0.9, 30.0), 1.0, 1e-9);
  // PercentAt and DistanceAt are inverses: 0.37 becomes 37 units and comes back.
  EXPECT_NEAR(spline.PercentAt(spline.DistanceAt(0.37)), 0.37, 1e-9);
}

TEST(Spline, Ribbon_IsAStripOfTheGivenWidth_AlongTheCurve) {
  Spline spline(HairpinTrack());
  engine::RibbonMesh mesh = spline.BuildRibbon(1.0f, 0.5f);
  // Stops here on an empty mesh, because rows - 1 would wrap around below and uvs.back() would
  // have no element to read.
  ASSERT_GE(mesh.positions.size(), 4u);
  ASSERT_EQ(mesh.positions.size() % 2, 0u);
  std::size_t rows = mesh.positions.size() / 2;
  // Each gap between two rows is a quad of two triangles, six indices, so n rows need (n - 1) * 6.
  EXPECT_EQ(mesh.indices.size(), (rows - 1) * 6);
  EXPECT_EQ(mesh.normals.size(), mesh.positions.size());
  EXPECT_EQ(mesh.uvs.size(), mesh.positions.size());
  for (unsigned i : mesh.indices) EXPECT_LT(i, mesh.positions.size());
  for (std::size_t r = 0; r < rows; ++r) {
    // Vertices come in pairs, one row after another: the even index is one edge of the strip and
    // the odd index the other.
    glm::vec3 l = mesh.positions[2 * r], rt = mesh.positions[2 * r + 1];
    EXPECT_NEAR(glm::length(rt - l), 1.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(rt - l, mesh.normals[2 * r]), 0.0f, 1e-3f);
  }
  // The v coordinate runs in distance along the curve, not from 0 to 1, so a texture repeats
  // evenly whatever the track's length.
  EXPECT_NEAR(mesh.uvs.back().y, spline.length(), 1e-3);
  // The winding agrees with the normals, so back-face culling keeps the top side.
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    glm::vec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]], c = mesh.positions[mesh.indices[t + 2]];
    // Strictly greater than zero, so a triangle without area fails as well as one wound the wrong
    // way.
    ASSERT_GT(glm::dot(glm::cross(b - a, c - a), mesh.normals[mesh.indices[t]]), 0.0f) << "triangle " << t / 3;
  }
  // A single point has no direction to run along, so the result is an empty mesh rather than one
  // degenerate row.
  EXPECT_TRUE(Spline({{1, 1, 1}}).BuildRibbon(2, 1).positions.empty());
}

// A long winding track (a table many times 512 entries, so the coarse pass strides over
// the places it keeps): a point beside it projects onto the nearest place, as a walk over
// fine steps finds it, at the track's ends and across the strides alike.
TEST(Spline, Project_OnALongWindingTrack_FindsTheNearestPlace) {
  std::vector<glm::vec3> points;
  for (int i = 0; i <= 120; ++i) {
    const float t = static_cast<float>(i);
    // Advances 10 units in z per point, 1200 in all, while x and y swing at different rates so
    // that the bends do not repeat in step.
    points.push_back({12.0f * std::sin(t * 0.3f), 1.5f * std::sin(t * 0.7f), 10.0f * t});
  }
  Spline spline(points);
  constexpr int kSteps = 60000;
  for (double at : {0.0, 0.0004, 0.013, 0.25, 0.5001, 0.77, 0.9993, 1.0}) {
    const SplineSample s = spline.Evaluate(at);
    // Leaves the curve sideways and upwards by about 0.73 units, so the nearest place has to be
    // searched for and is not simply a point on the curve.
    const glm::vec3 beside = s.position + s.right * 0.7f + s.up * 0.2f;
    double bestPercent = 0.0;
    float bestDistance = INFINITY;
    for (int k = 0; k <= kSteps; ++k) {
      const double p = static_cast<double>(k) / kSteps;
      const float d = glm::length(spline.EvaluatePosition(p) - beside);
      if (d < bestDistance) bestDistance = d, bestPercent = p;
    }
    const double found = spline.Project(beside);
    // The projection may beat the brute-force walk but may not be farther away than it by more
    // than rounding.
    EXPECT_LE(glm::length(spline.EvaluatePosition(found) - beside), bestDistance + 1e-4f) << at;
    // Two walk steps, about 0.00003 of the track. This rejects an answer that is about as near but
    // lies in another place.
    EXPECT_NEAR(found, bestPercent, 2.0 / kSteps) << at;
  }
}

// A spline asked again and again (a follower every frame, then going back, jumping, at the
// ends and past them) answers each as a spline asked once does, to the bit.
TEST(Spline, LookupsInAnyOrder_AnswerAsAFirstLookupDoes) {
  const std::vector<glm::vec3> points = HairpinTrack();
  Spline walker(points);
  std::vector<double> asks;
  for (double step : {0.0007, 0.003, 0.006, 0.02})  // forward, within an entry, across a few, past many
    for (double p = 0.0; p <= 1.0; p += step) asks.push_back(p);
  for (double p = 0.6; p >= 0.4; p -= 0.003) asks.push_back(p);   // back again
  // Repeats, jumps, both ends, values outside the range and two asks a hair apart: the orders in
  // which a remembered position could go stale.
  for (double p : {0.9, 0.1, 0.1, 0.5, 1.0, 1.0, 0.0, 0.0, -0.5, 1.5, 0.25, 0.2500001, 0.9999999}) asks.push_back(p);
  for (double p : asks) {
    // Built anew for each ask, so it carries nothing over from earlier percents, while walker
    // keeps whatever state its lookups leave.
    const Spline fresh(points);
    const SplineSample a = walker.Evaluate(p), b = fresh.Evaluate(p);
    // Exact comparison: a remembered place may make a lookup faster but may not change a single
    // bit of its answer.
    ASSERT_EQ(a.position, b.position) << "at " << p;
    ASSERT_EQ(a.forward, b.forward) << "at " << p;
    ASSERT_EQ(walker.EvaluatePosition(p), fresh.EvaluatePosition(p)) << "at " << p;
  }
}
