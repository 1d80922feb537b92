/*
 * Tests of coroutine routines that a component starts and a world's Tick drives. Host and
 * UpdateStarter write a log line at the steps of interest, mostly with the frame number, so the
 * order and frame of each resumption can be compared afterwards. A routine runs up to its first
 * wait inside StartRoutine; later steps need further ticks. Handles are then checked against
 * stopping, disabling and destruction.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

using namespace engine;

namespace {
struct Host : Component {
  std::vector<std::string> log;
  Routine Steps() {
    log.push_back("a@" + std::to_string(Time::frameCount));
    co_await NextFrame{};
    log.push_back("b@" + std::to_string(Time::frameCount));
    co_await WaitSeconds(0.5);
    log.push_back("c@" + std::to_string(Time::frameCount));
    co_await EndOfFrame{};
    log.push_back("d@" + std::to_string(Time::frameCount));
    co_await FixedStep{};
    log.push_back("e@" + std::to_string(Time::frameCount));
  }
  Routine Forever() {
    for (;;) {
      log.push_back("tick");
      co_await NextFrame{};
    }
  }
  // Logs only after its wait, so its line marks the moment the parent's await can end.
  Routine Child() {
    co_await WaitSeconds(0.1);
    log.push_back("child done");
  }
  Routine Parent() {
    // The child is started as a routine of the same component, and the handle is what the parent
    // waits on.
    RoutineHandle h = StartRoutine(Child());
    co_await h;
    log.push_back("parent resumed@" + std::to_string(Time::frameCount));
  }
};
}  // namespace

TEST(Routine, WaitsResumeAtTheirPhases) {
  World world;
  Host& h = world.CreateObject("h").AddComponent<Host>();
  world.Tick(0.1f);  // frame 1
  h.StartRoutine(h.Steps());  // started between frames: first step now
  // More ticks than needed: the last step comes in frame 8 and the loop runs to frame 13, so an
  // extra resumption would show up in the log size.
  for (int i = 0; i < 12; ++i) world.Tick(0.1f);
  ASSERT_EQ(h.log.size(), 5u);
  EXPECT_EQ(h.log[0], "a@1");
  EXPECT_EQ(h.log[1], "b@2");
  EXPECT_EQ(h.log[2], "c@7");  // 0.5 s after frame 2 at 0.1 s a frame
  EXPECT_EQ(h.log[3], "d@7");  // end of the same frame
  EXPECT_EQ(h.log[4], "e@8");  // the next physics step
}

TEST(Routine, StoppedByHandle_OrWithItsComponent) {
  World world;
  Host& h = world.CreateObject("h").AddComponent<Host>();
  RoutineHandle r = h.StartRoutine(h.Forever());
  EXPECT_TRUE(r.IsRunning());
  world.Tick(0.02f);
  h.StopRoutine(r);
  EXPECT_FALSE(r);
  world.Tick(0.02f);
  // One "tick" from the start and one from the first Tick; the Tick after the stop adds none.
  EXPECT_EQ(h.log.size(), 2u);

  RoutineHandle r2 = h.StartRoutine(h.Forever());
  h.SetEnabled(false);
  EXPECT_FALSE(r2.IsRunning());
  world.Tick(0.02f);
  // The restart itself logged the third "tick"; disabling ended the routine before the next Tick
  // could add a fourth.
  EXPECT_EQ(h.log.size(), 3u);
  EXPECT_FALSE(h.StartRoutine(h.Forever()));  // disabled: nothing starts
}

TEST(Routine, AwaitingAnotherRoutine_ResumesWhenItEnds) {
  World world;
  Host& h = world.CreateObject("h").AddComponent<Host>();
  h.StartRoutine(h.Parent());
  for (int i = 0; i < 10; ++i) world.Tick(0.05f);  // 0.1 s from time 0 is reached in frame 2
  EXPECT_EQ(h.log, (std::vector<std::string>{"child done", "parent resumed@2"}));
}

TEST(Routine, DestroyedComponent_StopsItsRoutines) {
  World world;
  auto& o = world.CreateObject("h");
  Host& h = o.AddComponent<Host>();
  RoutineHandle r = h.StartRoutine(h.Forever());
  world.Destroy(o);
  world.Tick(0.02f);
  EXPECT_FALSE(r.IsRunning());
  EXPECT_EQ(world.routines().runningCount(), 0u);
}

namespace {
// Starts its routines from inside its own Update, once.
struct UpdateStarter : Component {
  std::vector<std::string> log;
  // Without this flag the second Tick's Update would start another pair and add lines to the log.
  bool started = false;
  Routine OneFrame() {
    log.push_back("next frame asked@" + std::to_string(Time::frameCount));
    co_await NextFrame{};
    log.push_back("next frame@" + std::to_string(Time::frameCount));
  }
  Routine NoTime() {
    // Even a wait of zero seconds suspends: its line is expected one frame after the start, behind
    // OneFrame's, which was started first.
    co_await WaitSeconds(0.0);
    log.push_back("zero seconds@" + std::to_string(Time::frameCount));
  }
  void Update() override {
    if (started) return;
    started = true;
    StartRoutine(OneFrame());
    StartRoutine(NoTime());
  }
};
}  // namespace

TEST(Routine, StartedInsideUpdate_AWaitOfOneFrameResumesInTheNextFrame_NotInThisOnesRoutinePhase) {
  // The routine phase comes after Update in the same frame: a wait asked in Update must
  // not be served by it.
  World world;
  auto& s = world.CreateObject("s").AddComponent<UpdateStarter>();
  world.Tick(0.1f);
  const std::string first = std::to_string(Time::frameCount);
  ASSERT_EQ(s.log, (std::vector<std::string>{"next frame asked@" + first})) << "nothing resumed in the starting frame";
  world.Tick(0.1f);
  const std::string second = std::to_string(Time::frameCount);
  EXPECT_EQ(s.log, (std::vector<std::string>{"next frame asked@" + first, "next frame@" + second, "zero seconds@" + second}));
}
