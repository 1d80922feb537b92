/*
 * Drives a World through whole frames with Tick and checks which hooks ran, in what order and in
 * which frame. Helper components and systems push a short text into g_calls from their hooks, and
 * tests compare that list, or the part Filter picks, with the expected one. The list is shared by
 * the whole program, so the WorldTest fixture empties it before each test, and some tests empty it
 * again to leave setup out. A number after @ is Time::frameCount, which is 1 during a World's
 * first Tick.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"

using namespace engine;

namespace {
std::vector<std::string> g_calls;

// Start and Update also log the frame number, so a test can tell in which frame they ran and not
// just in which order.
class Probe : public Component {
 public:
  // Read when a hook runs. A tag set on the result of AddComponent comes too late for Awake and
  // OnEnable on an active object: those two are logged under "p", the later hooks under the new
  // tag.
  std::string tag = "p";
  void Awake() override { g_calls.push_back(tag + ".Awake"); }
  void OnEnable() override { g_calls.push_back(tag + ".OnEnable"); }
  void Start() override { g_calls.push_back(tag + ".Start@" + std::to_string(Time::frameCount)); }
  void Update() override { g_calls.push_back(tag + ".Update@" + std::to_string(Time::frameCount)); }
  void LateUpdate() override { g_calls.push_back(tag + ".LateUpdate"); }
  void FixedUpdate() override { g_calls.push_back(tag + ".FixedUpdate"); }
  void OnDisable() override { g_calls.push_back(tag + ".OnDisable"); }
  void OnDestroy() override { g_calls.push_back(tag + ".OnDestroy"); }
};

// Creates one object from inside its own Update. The flag is set before the creation and keeps
// later frames from adding more.
class Spawner : public Component {
 public:
  bool spawned = false;
  void Update() override {
    if (spawned) return;
    spawned = true;
    auto& child = gameObject().world().CreateObject("spawned");
    child.AddComponent<Probe>().tag = "s";
  }
};

class Thrower : public Component {
 public:
  void Update() override { throw std::runtime_error("boom"); }
};

struct WorldTest : ::testing::Test {
  void SetUp() override { g_calls.clear(); }
};

// Keeps the order of the calls and matches only at the start of an entry, since rfind from
// position 0 looks nowhere else. "p.S" picks "p.Start@1" but not "p.Awake".
std::vector<std::string> Filter(const std::string& prefix) {
  std::vector<std::string> out;
  for (auto& c : g_calls)
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  return out;
}
}  // namespace

// AddComponent itself runs Awake and OnEnable, before any Tick. Start waits for the first Tick,
// shares frame 1 with the first Update and is not repeated in frame 2.
TEST_F(WorldTest, HooksRunInLifecycleOrder_StartBeforeFirstUpdateInALaterFrame) {
  World world;
  auto& o = world.CreateObject("a");
  o.AddComponent<Probe>();
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  world.Tick(1.0f / 60);
  world.Tick(1.0f / 60);
  EXPECT_EQ(Filter("p.S"), (std::vector<std::string>{"p.Start@1"}));
  EXPECT_EQ(Filter("p.U"), (std::vector<std::string>{"p.Update@1", "p.Update@2"}));
}

// The child appears during the Updates of frame 1, too late to start in that frame. Its Start and
// its first Update therefore both carry frame 2.
TEST_F(WorldTest, ComponentCreatedDuringUpdate_StartsNextFrame_BeforeItsFirstUpdate) {
  World world;
  world.CreateObject("spawner").AddComponent<Spawner>();
  world.Tick(0.016f);
  EXPECT_TRUE(Filter("s.S").empty());
  EXPECT_TRUE(Filter("s.U").empty());
  world.Tick(0.016f);
  EXPECT_EQ(Filter("s.S"), (std::vector<std::string>{"s.Start@2"}));
  EXPECT_EQ(Filter("s.U"), (std::vector<std::string>{"s.Update@2"}));
}

// Destroy works in two stages: Find stops returning the object at once, while Refs stay set until
// the next Tick ends. Destroying the parent takes the child along, so the child's Probe gets its
// last hooks and the object count drops from 2 to 0.
TEST_F(WorldTest, Destroy_TakesEffectAtEndOfFrame_AndEmptiesRefs) {
  World world;
  auto& o = world.CreateObject("a");
  auto& child = world.CreateObject("child", &o.transform());
  Probe& p = child.AddComponent<Probe>();
  Ref<Probe> ref(p);
  Ref<SceneObject> objRef(o);
  world.Tick(0.016f);
  // Drops the calls of the setup frame, so the list compared at the end holds only what came after
  // Destroy.
  g_calls.clear();
  world.Destroy(o);
  EXPECT_TRUE(ref);  // still there until the end of the frame
  EXPECT_EQ(world.Find("a"), nullptr);
  world.Tick(0.016f);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(objRef);
  EXPECT_EQ(world.objectCount(), 0u);
  // Destroyed this frame: it does not update, then OnDisable and OnDestroy.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
}

TEST_F(WorldTest, SetActive_CallsEnableAndDisableOnTheSubtree_AwakeOnlyOnce) {
  World world;
  auto& root = world.CreateObject("root");
  // The root goes inactive before the child exists, which holds back Awake until after the tag is
  // set. That is why it is logged as "c.Awake" here and not as "p.Awake".
  root.SetActive(false);
  auto& child = world.CreateObject("child", &root.transform());
  child.AddComponent<Probe>().tag = "c";
  EXPECT_TRUE(g_calls.empty());  // inactive parent: not even Awake
  root.SetActive(true);
  root.SetActive(false);
  root.SetActive(true);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.OnDisable", "c.OnEnable"}));
  EXPECT_TRUE(child.activeInHierarchy());
}

// Disabled before the first Tick, the Probe misses frame 1. Its Start is put off, not lost: it
// comes in the first frame after enabling, frame 2.
TEST_F(WorldTest, DisabledComponent_NeitherStartsNorUpdates_UntilEnabled) {
  World world;
  Probe& p = world.CreateObject("a").AddComponent<Probe>();
  p.SetEnabled(false);
  world.Tick(0.016f);
  EXPECT_TRUE(Filter("p.S").empty());
  p.SetEnabled(true);
  world.Tick(0.016f);
  EXPECT_EQ(Filter("p.S"), (std::vector<std::string>{"p.Start@2"}));
}

// Sixty frames of 1/60 s make one second, and 50 steps in it mean 0.02 s a step. A frame is
// shorter than a step, so at least ten of the sixty run none and carry their time over.
TEST_F(WorldTest, FixedStepsAccumulate_FiftyPerSecondOfFrames) {
  World world;
  world.CreateObject("a").AddComponent<Probe>();
  for (int i = 0; i < 60; ++i) world.Tick(1.0f / 60);
  EXPECT_EQ(Filter("p.F").size(), 50u);
}

TEST_F(WorldTest, ExceptionInAHook_IsReported_AndTheFrameGoesOn) {
  World world;
  int reports = 0;
  UnhandledErrors::SetHandler([&](std::string_view what) {
    ++reports;
    EXPECT_NE(std::string(what).find("boom"), std::string::npos);
  });
  // The throwing component is created first, so its Update comes before the Probe's. The one "p.U"
  // entry then shows that the frame went on past the exception.
  world.CreateObject("t").AddComponent<Thrower>();
  world.CreateObject("a").AddComponent<Probe>();
  world.Tick(0.016f);
  // The handler captures the local counter by reference, so it must be taken out before this test
  // returns.
  UnhandledErrors::SetHandler(nullptr);
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(Filter("p.U").size(), 1u);
}

TEST_F(WorldTest, TearingDownTheWorld_RunsDisableAndDestroy) {
  {
    // The inner scope ends the World before the check. No Tick has run, so the Probe gets
    // OnDisable and OnDestroy without ever having had Start.
    World world;
    world.CreateObject("a").AddComponent<Probe>();
    g_calls.clear();
  }
  EXPECT_EQ(g_calls, (std::vector<std::string>{"p.OnDisable", "p.OnDestroy"}));
}

TEST_F(WorldTest, PauseAndQuitNotifications_ReachActiveComponents) {
  struct Listener : Component {
    std::vector<std::string> seen;
    void OnApplicationPause(bool p) override { seen.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { seen.push_back("quit"); }
  };
  World world;
  auto& l = world.CreateObject("l").AddComponent<Listener>();
  world.NotifyApplicationPause(true);
  world.NotifyApplicationPause(false);
  world.NotifyApplicationQuit();
  EXPECT_EQ(l.seen, (std::vector<std::string>{"pause", "resume", "quit"}));
  // Set on Application and not on the World, so the tests that run after this one find it playing
  // whatever the quit notice did.
  Application::SetPlaying(true);
}

// With a single hook overridden, the count must still be one per Tick, the first frame included: 5
// Ticks, 5 calls.
TEST_F(WorldTest, AComponentGetsExactlyTheFrameHooksItOverrides) {
  struct LateOnly : Component {
    int late = 0;
    void LateUpdate() override { ++late; }
  };
  World world;
  auto& c = world.CreateObject("a").AddComponent<LateOnly>();
  for (int i = 0; i < 5; ++i) world.Tick(0.02f);
  EXPECT_EQ(c.late, 5);
}

namespace {
// A Probe that also logs from a routine, which shows where routines resume between Update and
// LateUpdate.
class Phases : public Probe {
 public:
  Routine EveryFrame() {
    for (;;) {
      // Waiting comes before logging, so starting the routine adds no entry by itself; each entry
      // marks a resume.
      co_await NextFrame{};
      g_calls.push_back(tag + ".routine");
    }
  }
  void Start() override {
    // The override hides the base hook, so it is called by hand to keep the Start entry in the
    // log.
    Probe::Start();
    StartRoutine(EveryFrame());
  }
};
}  // namespace

TEST_F(WorldTest, OneFrame_RunsFixedStepsThenEveryUpdateThenRoutinesThenEveryLateUpdate) {
  World world;
  world.CreateObject("a").AddComponent<Phases>().tag = "a";
  world.CreateObject("b").AddComponent<Phases>().tag = "b";
  // Frame 1 mixes the Start entries with the rest, so its calls are dropped and frame 2 is the one
  // compared. At 0.02 s it holds exactly one fixed step, hence one FixedUpdate for each object.
  world.Tick(0.02f);  // starts, one fixed step
  g_calls.clear();
  world.Tick(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"a.FixedUpdate", "b.FixedUpdate", "a.Update@2", "b.Update@2", "a.routine",
                                               "b.routine", "a.LateUpdate", "b.LateUpdate"}));
}

// A tree kept unbuilt (built ahead of need, finished later) is out of the frames: no hook,
// no start, not found; finished, it wakes at once and starts in the next frame like a new one.
TEST_F(WorldTest, TreeKeptUnbuilt_RunsNothingUntilFinished_ThenStartsLikeANewOne) {
  World world;
  SceneObject& kept = world.CreateUnbuilt("kept", nullptr);
  SceneObject& child = world.CreateUnbuilt("child", &kept.transform());
  // Adding a component to an unbuilt object runs no Awake, so the tag is already set when the
  // hooks come at last.
  kept.AddComponent<Probe>().tag = "k";
  child.AddComponent<Probe>().tag = "c";
  SceneObject& dropped = world.CreateUnbuilt("dropped", nullptr);
  dropped.AddComponent<Probe>().tag = "d";
  // These three Ticks bring the frame count to 3, which is why the finished tree starts in frame
  // 4.
  for (int i = 0; i < 3; ++i) world.Tick(1.0f / 60);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(world.Find("kept"), nullptr);
  EXPECT_TRUE(world.FindObjectsOfType<Probe>().empty());

  // Finishing the root covers its child too. The parent gets both Awake and OnEnable before the
  // child gets either.
  world.FinishBuilding(kept);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"k.Awake", "k.OnEnable", "c.Awake", "c.OnEnable"}));
  world.Tick(1.0f / 60);
  EXPECT_EQ(Filter("k.S"), (std::vector<std::string>{"k.Start@4"}));
  EXPECT_EQ(Filter("c.S"), (std::vector<std::string>{"c.Start@4"}));
  EXPECT_EQ(Filter("k.U"), (std::vector<std::string>{"k.Update@4"}));

  // One never finished goes without a hook.
  world.Destroy(dropped);
  // The objects left afterwards are the kept root and its child, so the count is 2.
  world.Tick(1.0f / 60);
  EXPECT_TRUE(Filter("d.").empty());
  EXPECT_EQ(world.objectCount(), 2u);
}


namespace {
// Logs its Updates; sleeps when told to; can wake another from its own Update.
class Sleeper : public Component {
 public:
  std::string tag;
  bool sleepNext = false;
  Sleeper* wakes = nullptr;
  void Update() override {
    g_calls.push_back(tag + "@" + std::to_string(Time::frameCount));
    // The request is used up here, so it wakes the other one only once.
    if (wakes) {
      wakes->Wake();
      wakes = nullptr;
    }
    // The entry above is already logged, so the frame in which a Sleeper goes to sleep still shows
    // it; the gap begins with the next frame.
    if (sleepNext) {
      sleepNext = false;
      SleepUpdate();
    }
  }
  void Wake() { WakeUpdate(); }
};

// Four Sleepers in a World of their own, with plain pointers that stay usable only as long as that
// World does. The constructor uses up frame 1, so the first call of Frame is frame 2.
struct SleepingRow {
  World world;
  std::vector<Sleeper*> s;
  SleepingRow() {
    for (const char* tag : {"a", "b", "c", "d"}) {
      auto& sleeper = world.CreateObject(tag).AddComponent<Sleeper>();
      sleeper.tag = tag;
      s.push_back(&sleeper);
    }
    world.Tick(0.016f);  // starts them, in this order
  }
  // Returns a copy of one frame's calls, so a later Frame, which empties the shared list, cannot
  // change an earlier result.
  std::vector<std::string> Frame() {
    g_calls.clear();
    world.Tick(0.016f);
    return g_calls;
  }
};
}  // namespace

TEST_F(WorldTest, ASleepingUpdate_IsSkippedUntilWoken_ThenRunsAtItsOldPlace) {
  SleepingRow row;
  row.s[1]->sleepNext = true;
  row.s[2]->sleepNext = true;
  EXPECT_EQ(row.Frame(), (std::vector<std::string>{"a@2", "b@2", "c@2", "d@2"}));
  EXPECT_EQ(row.Frame(), (std::vector<std::string>{"a@3", "d@3"}));
  row.s[2]->Wake();
  row.s[2]->Wake();  // a second wake changes nothing
  EXPECT_EQ(row.Frame(), (std::vector<std::string>{"a@4", "c@4", "d@4"}));
  // Waking b last checks its place: it runs again between a and c, not after d.
  row.s[1]->Wake();
  EXPECT_EQ(row.Frame(), (std::vector<std::string>{"a@5", "b@5", "c@5", "d@5"}));
}

TEST_F(WorldTest, AnUpdateWokenDuringTheWalk_RunsThisFrameOnlyIfTheWalkHasNotPassedItsPlace) {
  // The first two fields are indices into the row. The lists are what the waking frame and the
  // frame after it must log.
  struct Case {
    std::size_t waker, woken;
    std::vector<std::string> frame, next;
  };
  const Case cases[] = {
      // woken ahead of the walk: its place comes later in this frame
      {0, 2, {"a@3", "b@3", "c@3", "d@3"}, {"a@4", "b@4", "c@4", "d@4"}},
      // woken behind the walk: the walk has passed its place; none of the others runs twice
      {3, 1, {"a@3", "c@3", "d@3"}, {"a@4", "b@4", "c@4", "d@4"}},
      {2, 0, {"b@3", "c@3", "d@3"}, {"a@4", "b@4", "c@4", "d@4"}},
  };
  for (const Case& k : cases) {
    // A new row for each case starts the frame count afresh, so all cases can expect frames 3 and
    // 4. Frame 2 only puts the chosen Sleeper to sleep.
    SleepingRow row;
    row.s[k.woken]->sleepNext = true;
    row.Frame();
    row.s[k.waker]->wakes = row.s[k.woken];
    EXPECT_EQ(row.Frame(), k.frame) << k.waker << " wakes " << k.woken;
    EXPECT_EQ(row.Frame(), k.next) << k.waker << " wakes " << k.woken;
  }
}

// In frame 2, a goes to sleep in its own Update and d wakes it later in the same walk. The wake
// must cancel the sleep without running a twice: one entry in frame 2, one in frame 3.
TEST_F(WorldTest, AnUpdateWokenInTheFrameItSlept_StaysOnTheList) {
  SleepingRow row;
  row.s[0]->sleepNext = true;
  row.s[3]->wakes = row.s[0];
  EXPECT_EQ(row.Frame(), (std::vector<std::string>{"a@2", "b@2", "c@2", "d@2"}));
  EXPECT_EQ(row.Frame(), (std::vector<std::string>{"a@3", "b@3", "c@3", "d@3"}));
}

namespace {
// Systems with one of the frame's hooks each, and one with all of them: each records its own.
struct InputOnly : WorldSystem {
  void OnInput(World&) override { g_calls.push_back("i.Input"); }
};
struct PhysicsOnly : WorldSystem {
  void OnPhysicsStep(World&, float) override { g_calls.push_back("p.Physics"); }
};
struct TweensOnly : WorldSystem {
  void OnTweens(World&, float) override { g_calls.push_back("t.Tweens"); }
};
struct AfterLateOnly : WorldSystem {
  void OnAfterLateUpdate(World&) override { g_calls.push_back("a.AfterLate"); }
};
struct ViewOnly : WorldSystem {
  void OnViewPlaced(World&) override { g_calls.push_back("v.View"); }
};
struct RenderOnly : WorldSystem {
  void OnRender(World&) override { g_calls.push_back("r.Render"); }
};
struct WholeSystem : WorldSystem {
  void OnInput(World&) override { g_calls.push_back("w.Input"); }
  void OnPhysicsStep(World&, float) override { g_calls.push_back("w.Physics"); }
  void OnTweens(World&, float) override { g_calls.push_back("w.Tweens"); }
  void OnAfterLateUpdate(World&) override { g_calls.push_back("w.AfterLate"); }
  void OnViewPlaced(World&) override { g_calls.push_back("w.View"); }
  void OnRender(World&) override { g_calls.push_back("w.Render"); }
};
// Makes a WholeSystem in its first OnTweens, as a hook may need a system the scene had not.
struct Maker : WorldSystem {
  // This asks for the system in every frame, but only the first call makes one: in the second
  // frame each "w" entry still appears once.
  void OnTweens(World& world, float) override {
    g_calls.push_back("m.Tweens");
    (void)world.System<WholeSystem>();
  }
};
}  // namespace

// A system made during a phase takes part in it from there on: it runs after those before it
// in that very phase, and in every later phase of the frame.
TEST_F(WorldTest, ASystemMadeDuringAPhase_RunsInItAndInTheRestOfTheFrame) {
  World world;
  world.System<Maker>();
  world.System<RenderOnly>();
  // WholeSystem comes into being in the tweens phase, after input and physics have passed, so this
  // frame has no "w.Input" or "w.Physics". It was added last, so its render follows "r.Render".
  world.Tick(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"m.Tweens", "w.Tweens", "w.AfterLate", "w.View", "r.Render", "w.Render"}));
  g_calls.clear();
  world.Tick(0.02f);
  EXPECT_EQ(g_calls, (std::vector<std::string>{"w.Input", "w.Physics", "m.Tweens", "w.Tweens", "w.AfterLate", "w.View", "r.Render",
                                               "w.Render"}));
}

// Every hook a system has runs in every frame, in the order the systems were added, though
// the hooks systems leave out are passed over after their first frame.
TEST_F(WorldTest, SystemsGetEveryHookTheyHave_EachFrame_InTheOrderTheyCame) {
  // The systems are added in nearly the reverse of the phase order, so the expected list tells the
  // two orders apart: phases come first, and within one phase the order of adding decides.
  // ViewOnly precedes WholeSystem, but InputOnly follows it.
  World world;
  world.System<RenderOnly>();
  world.System<ViewOnly>();
  world.System<WholeSystem>();
  world.System<AfterLateOnly>();
  world.System<TweensOnly>();
  world.System<PhysicsOnly>();
  world.System<InputOnly>();
  const std::vector<std::string> frame{"w.Input",  "i.Input", "w.Physics", "p.Physics", "w.Tweens", "t.Tweens",
                                       "w.AfterLate", "a.AfterLate", "v.View", "w.View",  "r.Render", "w.Render"};
  // One frame would not be enough: a hook passed over by mistake would go missing only from the
  // second frame on.
  for (int f = 0; f < 4; ++f) {
    g_calls.clear();
    world.Tick(0.02f);  // one fixed step each
    EXPECT_EQ(g_calls, frame) << "frame " << f;
  }
}
