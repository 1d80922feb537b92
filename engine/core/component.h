#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/ref.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Collider;
class Routine;
struct RoutineHandle;

// A behaviour attached to a scene object. The World calls the hooks:
//   Awake        once, when the object is first active in the hierarchy ("on creation")
//   OnEnable     each time the component becomes active and enabled
//   Start        once, at the start of a frame after the one it was created in,
//                before its first Update
//   FixedUpdate  each physics step; Update each frame; LateUpdate after Update
//   OnDisable    each time it stops being active and enabled (also before destruction)
//   OnDestroy    once, at the end of the frame in which it was destroyed
// An exception escaping a hook is reported as an unhandled error; the frame goes on.
class Component : public Object {
 public:
  ~Component() override;

  SceneObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  World& world() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  // Destroy was called; the component still exists until the end of the frame.
  bool isDestroyRequested() const { return destroyRequested_; }

  template <class T>
  T* GetComponent() const;

  // Starts a frame-stepped routine on this component; its first step runs now.
  // An inactive component starts nothing and returns an empty handle.
  RoutineHandle StartRoutine(Routine routine);
  // Stops the routine (if it is still running) and empties the handle.
  void StopRoutine(RoutineHandle& handle);
  void StopAllRoutines();

  // The per-frame hooks' base versions mark the component as not needing them, so the
  // World stops calling them: a component pays only for the hooks it overrides. (An
  // override must not call these base versions.)
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() { skipUpdate_ = true; }
  virtual void FixedUpdate() { skipFixedUpdate_ = true; }
  virtual void LateUpdate() { skipLateUpdate_ = true; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationQuit() {}

 protected:
  Component() = default;

  // For an Update that has nothing to do until something outside it happens (an effect
  // that is neither playing nor showing anything): called from Update, it takes the
  // component off the World's Update list, so an idle one costs a frame nothing, not even
  // a visit; WakeUpdate puts it back at its old place among the others, and its Update is
  // called from the next time the World reaches that place.
  void SleepUpdate() { updateAsleep_ = true; }
  void WakeUpdate();

 private:
  friend class SceneObject;
  friend class World;
  friend class RoutineScheduler;

  SceneObject* owner_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledState_ = false;   // whether OnEnable has run without a matching OnDisable
  bool destroyRequested_ = false;
  bool destroyed_ = false;       // OnDestroy has run
  bool runnable_ = false;        // started, active and enabled: receives Update
  bool skipUpdate_ = false;
  bool skipFixedUpdate_ = false;
  bool skipLateUpdate_ = false;
  bool updateAsleep_ = false;
  bool inUpdaters_ = false;     // on the World's Update list
  std::uint64_t startOrder_ = 0;  // place among the started components, for WakeUpdate
  std::int64_t createdFrame_ = 0;
  std::vector<std::uint64_t> routines_;  // packed slot/generation of routines started here
  std::size_t liveRoutines_ = 0;
};

}  // namespace engine
