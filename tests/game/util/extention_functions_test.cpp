/*
 * Table-driven checks of the static helpers in ExtentionFunctions: rounding and range arithmetic,
 * ray casts, group centres, child handling, character tests and UI offsets. Small fakes replace
 * the engine's physics, camera and rectangle, so the expected numbers can be worked out by hand.
 * BoxScene is plugged into the World's RaycastSystem, while FlatCamera and FakeRect are passed
 * straight to the helpers, which need only the methods these types offer. Destruction is deferred
 * in the World, so tests that destroy objects tick before looking at the result.
 */
#include "game/util/extention_functions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/platform/application.h"

using Base::ExtentionFunctions;
using engine::LayerMask;
using engine::Ray;
using engine::RaycastHit;

namespace {

// Stands in for the physics scene: colliders are axis-aligned boxes on the layer of
// their scene object; a cast returns the nearest box entered within the distance.
class BoxScene : public engine::RaycastQuery {
 public:
  struct Box {
    engine::Transform* transform;
    glm::vec3 half;
  };
  std::vector<Box> boxes;
  // Mutable because Raycast is const; the recorded casts let a test see what a helper asked for.
  mutable std::vector<Ray> rays;
  mutable std::vector<float> distances;

  // Clips the ray against the three pairs of box planes: `enter` is the latest entry and `leave`
  // the earliest exit, and the box is hit while enter <= leave. For a box of half size 1 at the
  // origin and a ray from z = -10 along +Z, the z planes give 9 and 11, so the hit lies at z = -1.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance, LayerMask mask) const override {
    rays.push_back(ray);
    distances.push_back(maxDistance);
    std::optional<RaycastHit> best;
    for (const Box& b : boxes) {
      if (!mask.Contains(b.transform->gameObject().layer())) continue;
      const glm::vec3 lo = b.transform->position() - b.half, hi = b.transform->position() + b.half;
      // Starting at 0 makes a ray that begins inside a box hit at distance 0 and rules out boxes
      // behind it; starting `leave` at maxDistance rules out boxes that are too far.
      float enter = 0.0f, leave = maxDistance;
      bool hit = true;
      for (int axis = 0; axis < 3 && hit; ++axis) {
        // A ray parallel to these planes would divide by zero, so it is enough to test whether its
        // origin lies between them.
        if (ray.direction[axis] == 0.0f) {
          hit = ray.origin[axis] >= lo[axis] && ray.origin[axis] <= hi[axis];
          continue;
        }
        float t1 = (lo[axis] - ray.origin[axis]) / ray.direction[axis];
        float t2 = (hi[axis] - ray.origin[axis]) / ray.direction[axis];
        // For a negative direction the upper plane is met first.
        if (t1 > t2) std::swap(t1, t2);
        enter = std::max(enter, t1);
        leave = std::min(leave, t2);
        hit = enter <= leave;
      }
      // The strict comparison keeps the earlier box in the list when two are entered at the same
      // distance.
      if (hit && (!best || enter < best->distance)) best = RaycastHit{ray.GetPoint(enter), {}, enter, nullptr, b.transform};
    }
    return best;
  }
};

// A camera looking down +Z from z = -10 whose screen points map to x, y directly.
struct FlatCamera {
  // The z of the screen point is ignored.
  Ray ScreenPointToRay(const glm::vec3& p) const { return Ray({p.x, p.y, -10.0f}, {0, 0, 1}); }
};

engine::SceneObject& At(engine::World& world, const char* name, glm::vec3 position, engine::Transform* parent = nullptr) {
  engine::SceneObject& o = world.CreateObject(name, parent);
  o.transform().SetPosition(position);
  return o;
}

// `destroyed` is optional; a list that is set must stay alive until the marker's OnDestroy has
// run.
struct Marker : engine::Component {
  std::vector<std::string>* destroyed = nullptr;
  void OnDestroy() override {
    if (destroyed) destroyed->push_back(name());
  }
};

}  // namespace

TEST(ExtentionFunctions, Round_SendsTiesToTheEvenNeighbour) {
  struct Case {
    float value;
    int digits;
    float expected;
  };
  // The fractions chosen are exact in binary, so they are real ties: 0.125 at two digits is 12.5
  // and goes to 12, 0.375 is 37.5 and goes to 38. Negative digits round left of the point: 150 at
  // -2 is 1.5 hundreds and 250 is 2.5 hundreds, and both become 200.
  const Case cases[] = {
      {2.5f, 0, 2.0f},     {3.5f, 0, 4.0f},  {-2.5f, 0, -2.0f}, {1.23456f, 2, 1.23f}, {0.125f, 2, 0.12f},
      {0.375f, 2, 0.38f},  {2.6f, 0, 3.0f},  {150.0f, -2, 200.0f}, {250.0f, -2, 200.0f},
      // Beyond a 32-bit real's range the scaling would give inf or NaN: the value stands,
      // or, rounded to more than its magnitude, becomes 0.
      {1.5f, 40, 1.5f},    {3e30f, 10, 3e30f}, {5.0f, -50, 0.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtentionFunctions::Round(c.value, c.digits), c.expected) << c.value << " to " << c.digits;
  // Tested apart from the table because NaN compares unequal even to itself.
  EXPECT_TRUE(std::isnan(ExtentionFunctions::Round(std::numeric_limits<float>::quiet_NaN(), 2)));
}

TEST(ExtentionFunctions, RemapAndCRemap) {
  struct Case {
    float value, from1, to1, from2, to2;
    float remapped, clamped;
  };
  // Each row gives the value, the source range, the target range, then the plain and the clamped
  // result. For 15 from 0..10 to 100..0 the position is 1.5, so Remap gives 100 - 150 = -50 and
  // CRemap stops at 0.
  const Case cases[] = {
      {5, 0, 10, 0, 100, 50, 50},       {15, 0, 10, 0, 100, 150, 100},    {-5, 0, 10, 0, 100, -50, 0},
      {0.5f, 0, 1, -1, 1, 0, 0},        {3, 2, 4, 10, 20, 15, 15},
      // A target range running downwards is clamped to its own ends.
      {2.5f, 0, 10, 100, 0, 75, 75},    {15, 0, 10, 100, 0, -50, 0},      {-5, 0, 10, 100, 0, 150, 100},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(ExtentionFunctions::Remap(c.value, c.from1, c.to1, c.from2, c.to2), c.remapped) << c.value;
    EXPECT_FLOAT_EQ(ExtentionFunctions::CRemap(c.value, c.from1, c.to1, c.from2, c.to2), c.clamped) << c.value;
  }
  EXPECT_EQ(ExtentionFunctions::Multi(1.5f, 4.0f), 6.0f);
}

TEST(ExtentionFunctions, ClampAngle_WorksOnTheWrappedCircle) {
  struct Case {
    float angle, min, max, expected;
  };
  // Results are expressed from 0 up to 360. With limits -20..20, 350 is the same as -10 and passes
  // unchanged, while 330 is -30, falls below the minimum and becomes -20, written as 340.
  const Case cases[] = {
      {10, 0, 90, 10},   {100, 0, 90, 90},   {-10, 0, 90, 0},    {370, 0, 90, 10},  {0, 0, 90, 0},
      {350, -20, 20, 350}, {330, -20, 20, 340}, {30, -20, 20, 20}, {10, -20, 20, 10}, {-720, 0, 90, 0},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(ExtentionFunctions::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle << " in " << c.min << ".." << c.max;
}

TEST(ExtentionFunctions, GetHitPosition_PushesAwayFromBelowTheMainObject) {
  // The expected values follow (second point - first point lowered by the third argument) x the
  // fourth. Here the first point drops to the origin, which leaves (1, 1, 0) x 2. The difference
  // is not normalised.
  EXPECT_EQ(ExtentionFunctions::GetHitPosition({0, 1, 0}, {1, 1, 0}, 1, 2), glm::vec3(2, 2, 0));
  EXPECT_EQ(ExtentionFunctions::GetHitPosition({1, 2, 3}, {1, 2, 3}, 0, 5), glm::vec3(0, 0, 0));
  EXPECT_EQ(ExtentionFunctions::GetHitPosition({1, 0, 1}, {2, 0, -1}, -1, -1), glm::vec3(-1, 1, 2));
}

TEST(ExtentionFunctions, RayCasts_ReturnTheNearestHitOnTheMaskedLayers) {
  engine::World world;
  BoxScene scene;
  world.System<engine::RaycastSystem>().SetQuery(&scene);
  engine::SceneObject& near = At(world, "near", {0, 0, 0});
  engine::SceneObject& far = At(world, "far", {0, 0, 10});
  near.SetLayer(3);
  far.SetLayer(5);
  scene.boxes = {{&near.transform(), glm::vec3(1)}, {&far.transform(), glm::vec3(1)}};
  const FlatCamera cam;

  EXPECT_EQ(ExtentionFunctions::GetWorldPosition(Ray({0, 0, -10}, {0, 0, 2}), LayerMask::Everything()), glm::vec3(0, 0, -1));
  // The nearer box is on layer 3, so the mask lets the ray pass through it to the far box, whose
  // front face is at z = 10 - 1.
  EXPECT_EQ(ExtentionFunctions::GetWorldPosition(glm::vec3(0.5f, 0, 0), cam, LayerMask::Layer(5)), glm::vec3(0.5f, 0, 9));
  EXPECT_EQ(ExtentionFunctions::GetWorldObject(glm::vec3(0, 0, 0), cam, LayerMask::Layer(3) | LayerMask::Layer(5)), &near.transform());
  EXPECT_EQ(ExtentionFunctions::GetWorldObject(glm::vec3(0, 0, 0), cam, LayerMask::Layer(5)), &far.transform());
  // Stops the test here if nothing was cast, since back() needs an element.
  ASSERT_FALSE(scene.distances.empty());
  EXPECT_EQ(scene.distances.back(), std::numeric_limits<float>::infinity());

  // Misses: off to the side, on no masked layer, or a World without a physics scene.
  EXPECT_EQ(ExtentionFunctions::GetWorldPosition(glm::vec3(5, 0, 0), cam, LayerMask::Everything()), glm::vec3(0));
  EXPECT_EQ(ExtentionFunctions::GetWorldObject(glm::vec3(5, 0, 0), cam, LayerMask::Everything()), nullptr);
  EXPECT_EQ(ExtentionFunctions::GetWorldObject(glm::vec3(0, 0, 0), cam, LayerMask()), nullptr);
  world.System<engine::RaycastSystem>().SetQuery(nullptr);
  // Without a query the answer is the same zero vector as for a miss, so a caller cannot tell
  // either from a hit at the origin.
  EXPECT_EQ(ExtentionFunctions::GetWorldPosition(glm::vec3(0, 0, 0), cam, LayerMask::Everything()), glm::vec3(0));
}

TEST(ExtentionFunctions, FindCenterInGroup_IsTheCentreOfTheBoxAroundTheMembers) {
  engine::World world;
  auto& a = At(world, "a", {0, 0, 0}).AddComponent<Marker>();
  auto& b = At(world, "b", {2, 0, 0}).AddComponent<Marker>();
  auto& c = At(world, "c", {0, 4, 0}).AddComponent<Marker>();
  auto& d = At(world, "d", {-6, 1, 3}).AddComponent<Marker>();

  // The box spans 0..2 in x and 0..4 in y, so its centre is (1, 2, 0); the average of the three
  // points would be about (0.67, 1.33, 0).
  EXPECT_EQ(ExtentionFunctions::FindCenterInGroup(std::vector<Marker*>{&a, &b, &c}), glm::vec3(1, 2, 0));
  EXPECT_EQ(ExtentionFunctions::FindCenterInGroup(std::vector<Marker*>{}), glm::vec3(0));
  EXPECT_EQ(ExtentionFunctions::FindCenterInGroup(std::vector<Marker*>{&d}), glm::vec3(-6, 1, 3));
  EXPECT_EQ(ExtentionFunctions::FindCenterInGroup(std::vector<engine::Transform*>{&b.transform(), &d.transform()}), glm::vec3(-2, 0.5f, 1.5f));

  // Unset and destroyed members are left out, the first one too.
  std::vector<engine::Ref<Marker>> group{&d, &a, nullptr, &b, &c};
  // d stands first in the group and far from the others, so a stale position of it would visibly
  // shift the centre.
  world.Destroy(d.gameObject());
  world.Tick(0.02f);
  EXPECT_EQ(ExtentionFunctions::FindCenterInGroup(group), glm::vec3(1, 2, 0));
  // A group with no living member counts as empty and gives zero.
  EXPECT_EQ(ExtentionFunctions::FindCenterInGroup(std::vector<engine::Ref<Marker>>{group[0], nullptr}), glm::vec3(0));
}

TEST(ExtentionFunctions, ChildChores) {
  engine::World world;
  engine::SceneObject& root = world.CreateObject("root");
  std::vector<std::string> destroyed;
  for (const char* name : {"first", "second", "third"}) At(world, name, {0, 0, 0}, &root.transform()).AddComponent<Marker>().destroyed = &destroyed;
  // A level deeper, to show that only direct children are listed: the count below stays 3.
  engine::SceneObject& grandchild = world.CreateObject("grandchild", root.transform().GetChild(0));

  ExtentionFunctions::ResizeObject(root.transform(), 2.5f);
  EXPECT_EQ(root.transform().localScale(), glm::vec3(2.5f));

  auto children = ExtentionFunctions::GetAllChilrenOnTransform(root.transform());
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[1]->gameObject().name(), "second");
  children[1]->SetParent(nullptr);
  EXPECT_EQ(children.size(), 3u);  // a snapshot
  EXPECT_EQ(root.transform().childCount(), 2u);
  // Parenting it again appends it, so the child order is now first, third, second; the destruction
  // order checked below depends on this.
  children[1]->SetParent(&root.transform());

  engine::Application::SetPlaying(false);
  ExtentionFunctions::DestroyAllChildren(root.transform());
  world.Tick(0.02f);
  // The playing flag is static and shared by the whole program, so it has to be put back before
  // the rest of this test and the tests after it.
  engine::Application::SetPlaying(true);
  EXPECT_EQ(root.transform().childCount(), 3u);  // outside play nothing goes

  ExtentionFunctions::DestroyAllChildren(root.transform());
  EXPECT_EQ(root.transform().childCount(), 3u);  // at the end of the frame
  world.Tick(0.02f);
  EXPECT_EQ(root.transform().childCount(), 0u);
  EXPECT_EQ(destroyed, (std::vector<std::string>{"second", "third", "first"}));  // last child first
  // The snapshot holds references that turn false once their object is destroyed, not plain
  // pointers.
  EXPECT_FALSE(children[0]);
  (void)grandchild;
}

TEST(ExtentionFunctions, CharacterTests_CountSixteenBitUnits) {
  struct Case {
    const char* text;
    bool letters, digits, lettersOrDigits;
  };
  // Empty text passes all three tests, as it has no unit that could fail. Mixed text such as
  // "abc123" fails both single-kind tests and passes only the combined one; a space, a sign or a
  // malformed byte fails all three.
  const Case cases[] = {
      {"", true, true, true},
      {"abcXYZ", true, false, true},
      {"\xC3\xA9t\xC3\xA9", true, false, true},            // été
      {"\xCE\xA9\xD0\xBC\xE6\x97\xA5", true, false, true},  // Ωм日
      {"0123", false, true, true},
      {"\xD9\xA1\xD9\xA2", false, true, true},              // Arabic-Indic ١٢
      {"abc123", false, false, true},
      {"12a", false, false, true},
      {"a b", false, false, false},
      {"\xC2\xBD", false, false, false},                    // ½ is a number, not a decimal digit
      {"-1", false, false, false},
      {"\xF0\x9D\x90\x80", false, false, false},            // 𝐀: a letter, but two surrogate units
      {"a\xFF", false, false, false},                       // malformed UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtentionFunctions::IsAllLetters(c.text), c.letters) << c.text;
    EXPECT_EQ(ExtentionFunctions::IsAllDigits(c.text), c.digits) << c.text;
    EXPECT_EQ(ExtentionFunctions::IsAllLettersOrDigits(c.text), c.lettersOrDigits) << c.text;
  }
}

TEST(ExtentionFunctions, IsFloat_ReadsTextsOfDigitsOnly) {
  struct Case {
    std::string text;
    float expected;
  };
  // Text that is not made of digits alone gives 0, so the result does not tell "12a" or "" from
  // "0". 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold, and fifty nines
  // exceed its range and become infinity.
  const Case cases[] = {
      {"", 0},       {"12a", 0},   {"42", 42},       {"007", 7},      {"0", 0},
      {"1e5", 0},    {"-5", 0},    {"4.5", 0},       {" 4", 0},
      {"\xD9\xA4\xD9\xA2", 42},                      // ٤٢ in Arabic-Indic digits
      {"\xEF\xBC\x91\xEF\xBC\x99", 19},              // １９ in full-width digits
      {"16777217", 16777216.0f},                     // the nearest 32-bit real
      {std::string(50, '9'), std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtentionFunctions::IsFloat(c.text), c.expected) << c.text;
}

// Records which setter was called and with what, 'n' for the minimum and 'x' for the maximum, so
// the order of the calls can be checked as well as the values.
struct FakeRect {
  std::vector<std::pair<char, glm::vec2>> calls;
  void SetOffsetMin(const glm::vec2& v) { calls.push_back({'n', v}); }
  void SetOffsetMax(const glm::vec2& v) { calls.push_back({'x', v}); }
};

TEST(ExtentionFunctions, MoveUIObject_SetsTheUpperRightThenTheLowerLeftOffset) {
  FakeRect rect;
  ExtentionFunctions::MoveUIObject(rect, glm::vec2(3, -4));
  // An assertion rather than an expectation, because the lines below index both entries.
  ASSERT_EQ(rect.calls.size(), 2u);
  EXPECT_EQ(rect.calls[0], std::make_pair('x', glm::vec2(3, -4)));
  EXPECT_EQ(rect.calls[1], std::make_pair('n', glm::vec2(3, -4)));
}
