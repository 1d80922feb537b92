// Virtual cameras: each describes a view (where, what it follows, its lens); the brain on
// the real camera shows the live one, the highest priority, and blends when it changes.
#include <cstdio>

#include "engine/camera/camera_brain.h"
#include "engine/camera/follow_offset.h"
#include "engine/camera/virtual_camera.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "examples/check.h"

int main() {
  engine::World world;

  // The real camera, whose brain places it as the live virtual camera says.
  auto& main = world.CreateObject("Main Camera");
  auto& camera = main.AddComponent<engine::Camera>();
  auto& brain = main.AddComponent<engine::CameraBrain>();
  brain.defaultBlend = 1.0f;  // a second from one view to the next

  // The bee, moving ahead.
  auto& bee = world.CreateObject("Bee");

  // The chase view: follows the bee from behind and above, a wide lens.
  auto& chaseObject = world.CreateObject("Chase");
  auto& chase = chaseObject.AddComponent<engine::VirtualCamera>();
  chaseObject.AddComponent<engine::FollowOffset>().followOffset = {0, 3, -8};
  chase.priority = 15;
  chase.lens.fieldOfView = 60;
  chase.SetFollow(&bee.transform());
  chase.SetLookAt(&bee.transform());

  // A still view from high up, narrower; waiting at a lower priority.
  auto& skyObject = world.CreateObject("Sky");
  skyObject.transform().SetPosition({0, 40, 0});
  auto& sky = skyObject.AddComponent<engine::VirtualCamera>();
  sky.priority = 5;
  sky.lens.fieldOfView = 30;

  const float dt = 1.0f / 50.0f;
  auto run = [&](float seconds) {
    for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) {
      bee.transform().SetPosition(bee.transform().position() + glm::vec3(0, 0, 10 * dt));
      world.Tick(dt);
    }
    const glm::vec3 p = main.transform().position();
    std::printf("t=%.1f s  live %s  camera at (%.1f, %.1f, %.1f)  fov %.0f\n", engine::Time::time,
                brain.ActiveVirtualCamera()->gameObject().name().c_str(), p.x, p.y, p.z, camera.fieldOfView);
  };
  run(1.0f);
  Check(brain.ActiveVirtualCamera() == &chase, "the highest priority is live");
  Check(camera.fieldOfView == 60.0f, "and the camera takes its lens");

  sky.priority = 20;  // the end of the track: swoop up
  run(0.5f);
  Check(brain.IsBlending() && camera.fieldOfView < 60.0f && camera.fieldOfView > 30.0f, "half way, the views blend");
  run(1.0f);
  Check(!brain.IsBlending() && camera.fieldOfView == 30.0f, "then the sky view is shown");
  Check(main.transform().position().y > 39.9f, "from up high");
  return 0;
}
