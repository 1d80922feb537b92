#pragma once

namespace engine {

class World;

// A service that takes part in the frame, owned by the World (tweens, physics, input,
// camera brain, renderer). Each hook runs at its place in World::Tick; systems run in
// the order they were added.
class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  virtual void OnInput(World&) {}                      // 2. platform events, UI pointer
  virtual void OnPhysicsStep(World&, float /*dt*/) {}  // 3. after FixedUpdate: step, triggers
  virtual void OnTweens(World&, float /*dt*/) {}       // 7.
  virtual void OnAfterLateUpdate(World&) {}            // 8. after LateUpdate: camera brain
  virtual void OnViewPlaced(World&) {}                 // 8b. the cameras stand: posing by view
  virtual void OnRender(World&) {}                     // 9. scene, then UI
  virtual void OnWorldDestroying(World&) {}            // before the objects are torn down
};

}  // namespace engine
