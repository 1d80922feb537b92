/*
 * Drives tweens through World::Tick and checks the values they write, when they start, and how
 * they end. Most tests tween a plain float through a getter and a setter; others move transforms
 * or fade components. Creating a tween only registers it: it reads its start value and first
 * writes in a later tween update, which runs between Update and LateUpdate. Tweens advance in
 * creation order, so a later one sees and may overwrite what an earlier one wrote. Completion,
 * Kill, KillAll, a destroyed target and a throwing setter are the ways to end, and tasks can await
 * that end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/task.h"
#include "engine/platform/log.h"
#include "engine/tween/tweens.h"

using namespace engine;

namespace {
// A float that tweens reach through a getter and a setter, counting the writes.
struct Value {
  float v = 0;
  int writes = 0;
  Tween To(float end, float duration) {
    // Both lambdas hold this, so a Value must stay at its address while its tween runs.
    return Tweens::To<float>([this] { return v; }, [this](float x) { v = x, ++writes; }, end, duration);
  }
};

// Something with a colour, like a UI image.
class Tinted : public Component {
 public:
  // Fade reaches the colour through color() and SetColor(), and the write count shows whether a
  // tween is still touching the component.
  glm::vec4 color() const { return color_; }
  void SetColor(const glm::vec4& c) { color_ = c, ++writes; }
  glm::vec4 color_{0.2f, 0.4f, 0.6f, 1.0f};
  int writes = 0;
};

// Something whose material has the colour, like a mesh renderer.
class Painted : public Component {
 public:
  struct Material {
    glm::vec4 c{1, 0, 0, 1};
    glm::vec4 color() const { return c; }
    void SetColor(const glm::vec4& v) { c = v; }
  };
  // Returns a reference, so that a fade changes the component's own material and not a copy.
  Material& material() { return material_; }
  Material material_;
};

void ExpectVec(const glm::vec3& a, const glm::vec3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}
}  // namespace

TEST(Tween, DefaultEaseOutQuad_ReachesExactEndAndCompletesOnce) {
  World world;
  Value x;
  int completions = 0;
  Tween t = x.To(10.0f, 1.0f).OnComplete([&] { ++completions; });
  world.Tick(0.5f);
  // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75 of the way. At 0.75 it is 1 - 0.25 * 0.25 =
  // 0.9375.
  EXPECT_NEAR(x.v, 7.5f, 1e-5f);
  EXPECT_TRUE(t.IsActive());
  world.Tick(0.25f);
  EXPECT_NEAR(x.v, 9.375f, 1e-5f);
  // Runs to 1.25 seconds in total, past the end. The value must stop at exactly 10, and the tick
  // after it must not complete the tween again.
  world.Tick(0.5f);
  EXPECT_EQ(x.v, 10.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(t.IsActive());
  world.Tick(0.5f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(world.System<TweenSystem>().ActiveCount(), 0u);
}

TEST(Tween, ReadsItsStartValue_WhenItStarts_NotWhenCreated) {
  World world;
  Value x;
  x.To(10.0f, 1.0f).SetEase(Ease::Linear);
  x.v = 4.0f;  // moved between creation and the next tween update
  world.Tick(0.5f);
  // Halfway from 4 to 10 is 7. A start value read at creation would have been 0 and given 5.
  EXPECT_NEAR(x.v, 7.0f, 1e-5f);
}

TEST(Tween, ZeroDuration_ArrivesAtTheNextTweenUpdate) {
  World world;
  SceneObject& o = world.CreateObject("Menu");
  Tweens::LocalMove(o.transform(), {5000, 5000, 5000}, 0.0f, true);
  ExpectVec(o.transform().localPosition(), {0, 0, 0});
  // Even a tick of no time is a tween update, so a tween without duration arrives. Until then the
  // object stays where it was.
  world.Tick(0.0f);
  ExpectVec(o.transform().localPosition(), {5000, 5000, 5000});
}

TEST(Tween, TwoMovesStartedInOneFrame_TheSecondStartsWhereTheFirstLeftIt) {
  World world;
  SceneObject& o = world.CreateObject("Menu");
  Tweens::LocalMove(o.transform(), {4500, 0, 0}, 0.0f, true);
  Tweens::LocalMove(o.transform(), {0, 0, 0}, 0.2f, true).SetEase(Ease::Linear);
  world.Tick(0.1f);
  // The first move arrives at 4500 in this same update, then the second reads its start there and
  // covers half the way to 0. Read any earlier, its start would have been 0 and nothing would seem
  // to move.
  ExpectVec(o.transform().localPosition(), {2250, 0, 0});
  world.Tick(0.1f);
  ExpectVec(o.transform().localPosition(), {0, 0, 0});
}

TEST(Tween, Snapping_RoundsToWholeNumbers) {
  World world;
  SceneObject& o = world.CreateObject("Panel");
  Tweens::LocalMove(o.transform(), {10.6f, -3.4f, 0}, 1.0f, true).SetEase(Ease::Linear);
  world.Tick(0.5f);
  // Halfway is (5.3, -1.7), which rounds to 5 and -2. The written position is rounded, not only
  // the end value.
  ExpectVec(o.transform().localPosition(), {5, -2, 0});
}

TEST(Tween, Loops_RestartAndYoyo_FollowTheirCycles) {
  struct Case {
    LoopType type;
    int loops;
    std::vector<std::pair<float, float>> steps;  // dt, expected value after it
    bool activeAtEnd;
  };
  // The steps are time deltas, not moments. In the three-loop yoyo they add up to 0.5, 1.25, 1.75,
  // 2.25 and 3.25 seconds: forward to 5, back through 7.5 and 2.5, forward again through 2.5, then
  // the end at 10. A tick of 100 seconds in the endless case skips an even number of cycles, so
  // value and direction stay as they were.
  const Case cases[] = {
      {LoopType::Restart, 2, {{0.5f, 5}, {0.75f, 2.5f}, {0.75f, 10}}, false},
      {LoopType::Yoyo, 3, {{0.5f, 5}, {0.75f, 7.5f}, {0.5f, 2.5f}, {0.5f, 2.5f}, {1.0f, 10}}, false},
      {LoopType::Yoyo, 2, {{1.5f, 5}, {1.0f, 0}}, false},
      {LoopType::Yoyo, -1, {{0.25f, 2.5f}, {100.0f, 2.5f}, {1.0f, 7.5f}}, true},
      {LoopType::Restart, 3, {{2.5f, 5}, {5.0f, 10}}, false},
  };
  for (const auto& c : cases) {
    World world;
    Value x;
    Tween t = x.To(10.0f, 1.0f).SetEase(Ease::Linear).SetLoops(c.loops, c.type);
    float elapsed = 0;
    for (auto [dt, expected] : c.steps) {
      world.Tick(dt);
      elapsed += dt;
      EXPECT_NEAR(x.v, expected, 1e-3f) << EnumName(c.type) << " x" << c.loops << " at " << elapsed;
    }
    EXPECT_EQ(t.IsActive(), c.activeAtEnd) << EnumName(c.type) << " x" << c.loops;
  }
}

TEST(Tween, Kill_StopsWhereItIs_WithoutCompleting) {
  World world;
  Value x, y;
  int completions = 0;
  Tween t = x.To(10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  // A second tween that is left alone, to show that Kill ends one tween and not its neighbours.
  // Its completion is the single one counted.
  y.To(10.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { ++completions; });
  world.Tick(0.5f);
  t.Kill();
  EXPECT_FALSE(t.IsActive());
  world.Tick(1.0f);
  EXPECT_FLOAT_EQ(x.v, 5.0f);
  EXPECT_EQ(y.v, 10.0f);
  EXPECT_EQ(completions, 1);
}

TEST(Tween, KillAll_StopsEveryTweenOfTheWorld_EvenNotYetStarted) {
  World world;
  Value x, y;
  int completions = 0;
  x.To(10.0f, 1.0f).OnComplete([&] { ++completions; });
  world.Tick(0.5f);
  y.To(10.0f, 1.0f).OnComplete([&] { ++completions; });
  // The first tween is under way and the second has not had an update yet. KillAll must take both,
  // and neither callback may run.
  float xBefore = x.v;
  Tweens::KillAll();
  world.Tick(1.0f);
  EXPECT_EQ(x.v, xBefore);
  EXPECT_EQ(y.v, 0.0f);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(world.System<TweenSystem>().ActiveCount(), 0u);
}

TEST(Tween, KillWithComplete_JumpsToTheEnd_AndRunsTheCallback) {
  World world;
  Value x;
  int completions = 0;
  Tween t = x.To(10.0f, 1.0f).SetLoops(2, LoopType::Yoyo).OnComplete([&] { ++completions; });
  world.Tick(0.5f);
  t.Kill(true);
  // Checked before the next tick, because Kill(true) writes the final value and runs the callback
  // within the call. The tick that follows must do neither again.
  EXPECT_EQ(x.v, 0.0f);  // an even yoyo ends where it began
  EXPECT_EQ(completions, 1);
  world.Tick(1.0f);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(x.v, 0.0f);
}

TEST(Tween, StaleHandle_DoesNotReachTheTweenThatReusedItsSlot) {
  World world;
  Value x, y;
  Tween old = x.To(1.0f, 0.0f);
  world.Tick(0.1f);  // completes; its slot is free again
  Tween fresh = y.To(10.0f, 1.0f);
  old.Kill();
  // The old handle must be ignored here too. Had it reached the new tween, the value at half time
  // would be 5 and not the 7.5 of OutQuad.
  old.SetEase(Ease::Linear);
  EXPECT_FALSE(old.IsActive());
  EXPECT_TRUE(fresh.IsActive());
  world.Tick(0.5f);
  EXPECT_NEAR(y.v, 7.5f, 1e-5f);
}

TEST(Tween, DestroyedTarget_StopsTheTweenWithoutTouchingIt) {
  World world;
  SceneObject& o = world.CreateObject("Image");
  Tinted& image = o.AddComponent<Tinted>();
  int completions = 0;
  Tween t = Tweens::Fade(image, 0.0f, 1.0f).OnComplete([&] { ++completions; });
  Value x;
  // This tween writes to a plain float and knows nothing of the object, so SetLink is what ties
  // its life to it.
  Tween linked = x.To(10.0f, 1.0f).SetLink(o);
  world.Tick(0.25f);
  EXPECT_GT(image.writes, 0);
  const int xWrites = x.writes;
  world.Destroy(o);
  world.Tick(0.25f);  // the object goes at the end of this frame
  world.Tick(0.25f);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(linked.IsActive());
  // Destroy takes effect at the end of a frame, so the next tick still writes once and the one
  // after it does not. An object going away is no completion, so the callback stays silent.
  EXPECT_EQ(x.writes, xWrites + 1);  // the frame in which it was still there
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(world.System<TweenSystem>().ActiveCount(), 0u);
}

TEST(Tween, Fade_ChangesOnlyAlpha_OfAColourOrOfAMaterial) {
  World world;
  SceneObject& o = world.CreateObject("Thing");
  Tinted& image = o.AddComponent<Tinted>();
  Painted& mesh = o.AddComponent<Painted>();
  Tweens::Fade(image, 0.0f, 1.0f).SetEase(Ease::Linear);
  Tweens::Fade(mesh, 0.5f, 1.0f).SetEase(Ease::Linear);
  world.Tick(0.5f);
  EXPECT_NEAR(image.color_.a, 0.5f, 1e-5f);
  // The material goes from alpha 1 to 0.5, so halfway is 0.75. The other channels are compared
  // exactly, since a fade has to write them back unchanged.
  EXPECT_NEAR(mesh.material_.c.a, 0.75f, 1e-5f);
  EXPECT_EQ(image.color_.r, 0.2f);
  EXPECT_EQ(image.color_.b, 0.6f);
  EXPECT_EQ(mesh.material_.c.r, 1.0f);
}

TEST(Tween, TransformTweens_MoveScaleRotateAndLookAt) {
  World world;
  SceneObject& parent = world.CreateObject("Parent");
  parent.transform().SetLocalPosition({10, 0, 0});
  SceneObject& o = world.CreateObject("Bee", &parent.transform());
  Tweens::Move(o.transform(), {20, 4, 0}, 1.0f).SetEase(Ease::Linear);
  Tweens::Scale(o.transform(), 3.0f, 1.0f).SetEase(Ease::Linear);
  Tweens::Rotate(o.transform(), {0, 90, 0}, 1.0f).SetEase(Ease::Linear);
  world.Tick(0.5f);
  // Move works in world space: the child starts at world (10, 0, 0) through its parent, so halfway
  // to (20, 4, 0) is (15, 2, 0). At the end its local position is the target less the parent's 10.
  ExpectVec(o.transform().position(), {15, 2, 0});
  ExpectVec(o.transform().localScale(), {2, 2, 2});
  ExpectVec(o.transform().eulerAngles(), {0, 45, 0});
  world.Tick(0.5f);
  ExpectVec(o.transform().localPosition(), {10, 4, 0});

  SceneObject& eye = world.CreateObject("Eye");
  // The eye sits at the origin, so looking at a point on the x axis turns its forward to +X.
  Tweens::LookAt(eye.transform(), {5, 0, 0}, 0.0f);
  world.Tick(0.0f);
  ExpectVec(eye.transform().forward(), {1, 0, 0});
}

TEST(Tween, TargetThatThrows_IsReportedAndStopped_OthersGoOn) {
  World world;
  // The count is kept across tests, so the check is against its value before this one.
  int before = UnhandledErrors::Count();
  // Takes the report quietly while the test runs. The handler is cleared again below so that it
  // does not stay for other tests.
  UnhandledErrors::SetHandler([](std::string_view) {});
  Value a, c;
  a.To(10.0f, 1.0f);
  Tween bad = Tweens::To<float>([] { return 0.0f; }, [](float) { throw std::runtime_error("boom"); }, 1.0f, 1.0f);
  c.To(10.0f, 1.0f);
  world.Tick(0.5f);
  world.Tick(0.25f);
  UnhandledErrors::SetHandler({});
  // One report over two ticks shows that the tween was stopped at its first throw. Its neighbours,
  // created before and after it, both reach 9.375.
  EXPECT_EQ(UnhandledErrors::Count(), before + 1);
  EXPECT_FALSE(bad.IsActive());
  EXPECT_NEAR(a.v, 9.375f, 1e-5f);
  EXPECT_NEAR(c.v, 9.375f, 1e-5f);
}

TEST(Tween, CallbacksThatCreateAndKillTweens_AreSafe) {
  World world;
  Value x, y, z;
  Tween later;
  x.To(1.0f, 0.0f).OnComplete([&] {
    Tweens::KillAll();                     // nothing else is running: kills y only
    later = z.To(10.0f, 1.0f).SetEase(Ease::Linear);  // created after the kill: starts next frame
  });
  y.To(10.0f, 1.0f);
  world.Tick(0.5f);
  EXPECT_EQ(x.v, 1.0f);
  // The tween made inside the callback does not join the walk already going on. Its first update
  // is the next tick, which takes it halfway to 5.
  EXPECT_EQ(z.v, 0.0f);
  // Whatever value y has after the kill is the one it must keep, so the check does not depend on
  // whether y was reached in that tick.
  float yAfter = y.v;
  world.Tick(0.5f);
  EXPECT_EQ(y.v, yAfter);
  EXPECT_NEAR(z.v, 5.0f, 1e-5f);
  EXPECT_TRUE(later.IsActive());
}

TEST(Tween, SetterThatKillsEverything_MidWalk_LeavesNoTweenRunning) {
  World world;
  Value a, c;
  a.To(10.0f, 1.0f);
  // Sits between the two others in creation order, so its setter kills everything when the first
  // has been written and the last has not been reached.
  Tweens::To<float>([] { return 0.0f; }, [](float) { Tweens::KillAll(); }, 1.0f, 1.0f);
  c.To(10.0f, 1.0f);
  world.Tick(0.5f);
  EXPECT_GT(a.v, 0.0f);
  EXPECT_EQ(c.v, 0.0f);
  world.Tick(0.5f);
  EXPECT_EQ(world.System<TweenSystem>().ActiveCount(), 0u);
  EXPECT_LT(a.v, 10.0f);
}

namespace {
// Marks the moment a coroutine frame is destroyed: as a local of the coroutine, its destructor
// runs when the body ends or when a suspended frame is torn down.
struct Flag {
  bool* set;
  ~Flag() { *set = true; }
};
// The log and the flag are held by reference across the wait, so they have to outlive the task.
Task<> AwaitTween(Tween t, std::vector<int>& log, int id, bool& frameGone) {
  Flag f{&frameGone};
  co_await t;
  log.push_back(id);
}
}  // namespace

TEST(Tween, Await_ResumesWhenTheTweenCompletesOrIsKilled) {
  World world;
  Value x, y;
  std::vector<int> log;
  bool gone1 = false, gone2 = false, gone3 = false;
  Tween done = x.To(1.0f, 1.0f);
  Tween killed = y.To(1.0f, 5.0f);
  auto t1 = AwaitTween(done, log, 1, gone1);
  auto t2 = AwaitTween(killed, log, 2, gone2);
  world.Tick(0.5f);
  EXPECT_TRUE(log.empty());
  killed.Kill();
  EXPECT_TRUE(log.empty());  // resumes in the next tween phase
  world.Tick(0.6f);
  // The killed tween's waiter comes first although its task was started second: it was already due
  // when the phase began, while the other tween completes during that phase.
  EXPECT_EQ(log, (std::vector<int>{2, 1}));
  EXPECT_TRUE(t1.IsCompleted());
  auto t3 = AwaitTween(done, log, 3, gone3);  // already over: continues at once
  EXPECT_EQ(log.back(), 3);
}

TEST(Tween, WorldTornDownMidWait_DestroysTheWaitingTask) {
  std::vector<int> log;
  bool gone = false;
  // Declared outside the block so that the task handle outlives the world that holds its wait.
  Task<> waiting;
  {
    World world;
    Value x;
    waiting = AwaitTween(x.To(1.0f, 10.0f), log, 1, gone);
    world.Tick(0.5f);
    EXPECT_FALSE(gone);
  }
  // The world destroys the suspended frame instead of resuming it: the flag is set, the line after
  // co_await has not run, and the task does not count as completed.
  EXPECT_TRUE(gone);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(waiting.IsCompleted());
}

namespace {
// Sees the value in Update (before the tween phase) and in LateUpdate (after it).
class Observer : public Component {
 public:
  Value* value = nullptr;
  std::vector<float> inUpdate, inLate;
  void Update() override { inUpdate.push_back(value->v); }
  void LateUpdate() override { inLate.push_back(value->v); }
};
}  // namespace

TEST(Tween, AdvancesAfterUpdate_AndBeforeLateUpdate) {
  World world;
  Value x;
  auto& obs = world.CreateObject("Observer").AddComponent<Observer>();
  obs.value = &x;
  // This tick gives both lists their first entry, before there is a tween. The tick with the tween
  // is therefore at index 1.
  world.Tick(0.1f);  // Start
  x.To(10.0f, 1.0f).SetEase(Ease::Linear);
  world.Tick(0.5f);
  ASSERT_EQ(obs.inUpdate.size(), 2u);
  // Update of that frame still sees the start value, and LateUpdate of the same frame already sees
  // 5.
  EXPECT_EQ(obs.inUpdate[1], 0.0f);
  EXPECT_NEAR(obs.inLate[1], 5.0f, 1e-5f);
}

TEST(Tween, ManyTweensAndKills_KeepCreationOrderAndPoolSlots) {
  World world;
  // Sized once and not grown afterwards, because the tweens hold the addresses of its elements.
  std::vector<Value> values(300);
  std::vector<Tween> tweens;
  for (auto& v : values) tweens.push_back(v.To(10.0f, 1.0f).SetEase(Ease::Linear));
  // Kills indices 0, 3, up to 297: a hundred tweens, which leaves the 200 counted below.
  for (std::size_t i = 0; i < tweens.size(); i += 3) tweens[i].Kill();
  world.Tick(0.5f);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].v, i % 3 == 0 ? 0.0f : 5.0f) << i;
  EXPECT_EQ(world.System<TweenSystem>().ActiveCount(), 200u);
  // The same slot, written by an old and then a newer tween: the newer one wins.
  Value shared;
  shared.To(2.0f, 1.0f).SetEase(Ease::Linear);
  // Has no duration, so it writes 100 in the same update in which the older tween writes 1. The
  // result is 100 only if the newer one runs last, whatever pool slots the two were given.
  shared.To(100.0f, 0.0f);
  world.Tick(0.5f);
  EXPECT_EQ(shared.v, 100.0f);
}
