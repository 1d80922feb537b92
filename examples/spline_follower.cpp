// A spline follower: carries its object along a spline at a speed in world units per
// second, and says when it arrives at the end.
#include <cstdio>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/spline/spline_computer.h"
#include "engine/spline/spline_follower.h"
#include "examples/check.h"

int main() {
  engine::World world;

  // A track of 100 units: straight ahead, then a bend to the right.
  auto& track = world.CreateObject("Track").AddComponent<engine::SplineComputer>();
  track.SetPoints({{0, 0, 0}, {0, 0, 50}, {25, 0, 75}, {50, 0, 80}});
  std::printf("track length %.1f units\n", track.CalculateLength());

  // The bee rides it at 20 units a second, offset one unit to the left of the curve.
  auto& bee = world.CreateObject("Bee");
  auto& follower = bee.AddComponent<engine::SplineFollower>();
  follower.spline = &track;
  follower.followSpeed = 20.0f;
  follower.motion.offset = {-1.0f, 0.0f};
  follower.Restart(0.0);

  // Arrivals are events: anyone may listen, and stop listening by the id Add gave.
  int arrivals = 0;
  const std::size_t listening = follower.onEndReached.Add([&](double percent) {
    ++arrivals;
    std::printf("arrived at %.2f after %.2f s\n", percent, engine::Time::time);
  });

  const float dt = 1.0f / 60.0f;
  for (int frame = 0; frame < 60 * 10 && arrivals == 0; ++frame) {
    world.Tick(dt);
    if (frame % 60 == 0) {
      const glm::vec3 p = bee.transform().position();
      std::printf("t=%.1f s  at (%.1f, %.1f, %.1f)\n", engine::Time::time, p.x, p.y, p.z);
    }
  }
  Check(arrivals == 1, "the follower arrived once at the end of the track");
  Check(engine::Time::time < track.CalculateLength() / 20.0f + 0.1f, "at 20 units a second");

  // Staying at the end does not fire again; a restart arms it again.
  follower.onEndReached.Remove(listening);
  follower.Restart(0.9);
  for (int frame = 0; frame < 120; ++frame) world.Tick(dt);
  Check(arrivals == 1, "nobody hears an arrival after leaving");
  return 0;
}
