#pragma once

namespace engine {

class World;

// A service that takes part in the frame, owned by the World (tweens, physics, input,
// camera brain, renderer). Each hook runs at its place in World::Tick; systems run in
// the order they were added.
// A hook a system leaves as it is here does nothing; the first call of it tells the World,
// which calls it no more (a frame visits only the hooks systems have). An override does
// not call these.
class WorldSystem {
 public:
  enum Phase : unsigned {
    kInput = 1u,
    kPhysicsStep = 2u,
    kTweens = 4u,
    kAfterLateUpdate = 8u,
    kViewPlaced = 16u,
    kRender = 32u,
  };
  virtual ~WorldSystem() = default;
  virtual void OnInput(World&) { idle_ |= kInput; }                          // 2. platform events, UI pointer
  virtual void OnPhysicsStep(World&, float /*dt*/) { idle_ |= kPhysicsStep; }  // 3. after FixedUpdate: step, triggers
  virtual void OnTweens(World&, float /*dt*/) { idle_ |= kTweens; }           // 7.
  virtual void OnAfterLateUpdate(World&) { idle_ |= kAfterLateUpdate; }      // 8. after LateUpdate: camera brain
  virtual void OnViewPlaced(World&) { idle_ |= kViewPlaced; }                // 8b. the cameras stand: posing by view
  virtual void OnRender(World&) { idle_ |= kRender; }                        // 9. scene, then UI
  virtual void OnWorldDestroying(World&) {}                                  // before the objects are torn down

  // Whether the system's hook of `phase` is known to be the empty one above.
  bool Idle(Phase phase) const { return (idle_ & phase) != 0; }

 private:
  unsigned idle_ = 0;
};

}  // namespace engine
