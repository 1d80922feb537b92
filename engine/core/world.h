#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/core/standing_grid.h"
#include "engine/core/world_system.h"

namespace engine {

class Template;
class RoutineScheduler;
class DelayQueue;

// Owns every scene object of the running scene and runs one frame per Tick:
//  1 pending Start  2 input  3 fixed steps (FixedUpdate, routines waiting for a step,
//  physics)  4 Update  5 routines (next frame, seconds)  6 task delays  7 tweens
//  8 LateUpdate, camera brain, then work that needs the placed view (animators)
//  9 render  10 end-of-frame routines, then destruction.
// Structural changes during the frame are safe: new components start in a later
// frame and destruction waits for the end of the frame.
class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The World that was created last and still exists; tasks and static facades use it.
  static World* Current();

  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  // An object whose hooks wait until FinishBuilding on its tree's root (the loader's).
  SceneObject& CreateUnbuilt(std::string name, Transform* parent);

  // Builds a fresh tree from a template under `parent` (the scene root when null);
  // throws DataError, naming file, object and field, when the data is broken.
  SceneObject& Instantiate(const Template& source, Transform* parent = nullptr);
  SceneObject& Instantiate(std::string_view resourcePath, Transform* parent = nullptr);
  // Loads a scene file (a template) at the root.
  SceneObject& LoadScene(std::string_view resourcePath);

  // Takes effect at the end of the frame: OnDisable, OnDestroy, then removal.
  void Destroy(SceneObject& object);
  void Destroy(Component& component);

  void Tick(float dt);
  std::int64_t frame() const { return frame_; }

  // Active objects only, as the scene shows them.
  SceneObject* Find(std::string_view name) const;
  template <class T>
  T* FindObjectOfType() const {
    for (auto& o : objects_)
      if (o->activeInHierarchy() && !o->isDestroyRequested())
        if (auto* c = o->GetComponent<T>()) return c;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    for (auto& o : objects_)
      if (o->activeInHierarchy() && !o->isDestroyRequested())
        for (auto* c : o->GetComponents<T>()) out.push_back(c);
    return out;
  }
  std::size_t objectCount() const { return objects_.size(); }
  const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }

  // The app's pause and quit notifications, passed to every active component.
  void NotifyApplicationPause(bool paused);
  void NotifyApplicationQuit();

  template <class S>
  S& System() {
    if (auto* s = FindSystem<S>()) return *s;
    auto owned = std::make_unique<S>();
    S& ref = *owned;
    systems_.push_back({std::type_index(typeid(S)), std::move(owned)});
    for (auto& list : phaseSystems_) list.push_back(&ref);
    return ref;
  }
  template <class S>
  S* FindSystem() const {
    for (auto& [type, system] : systems_)
      if (type == std::type_index(typeid(S))) return static_cast<S*>(system.get());
    return nullptr;
  }

  // Objects that systems test against the view each frame, kept so that a frame visits
  // only those near it; settled once a frame before the view systems run.
  StandingGrid& standing() { return standing_; }

  RoutineScheduler& routines() { return *routines_; }
  DelayQueue& delays() { return *delays_; }

  // Called by SceneObject and Component; not for game code.
  void ActivateTree(SceneObject& root);
  void DeactivateTree(SceneObject& root);
  void ComponentAdded(Component& c);
  void RefreshRunnable(Component& c);
  // Component::WakeUpdate: back on the Update list, in start order.
  void WakeUpdate(Component& c);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);
  // Removes a tree whose building failed, without running any hook.
  void DiscardUnbuilt(SceneObject& root);
  // Ends the building of a tree made by the template loader and activates it.
  void FinishBuilding(SceneObject& root);

 private:
  template <class F>
  void Guard(Component& c, const char* hook, F&& f);
  void RunPendingStarts();
  void RunFixedSteps(float dt);
  void ProcessDestroyQueue();
  void DestroyNow(SceneObject& object);
  void TearDown();
  template <class F>
  void RunSystems(const char* phase, WorldSystem::Phase bit, F&& f);
  template <void (Component::*Hook)(), bool Component::*Skip>
  void RunHook(std::vector<Component*>& list, const char* name);

  // Reused buffers for walking subtrees; a deque so that a walk started by a hook in the
  // middle of another walk gets a buffer of its own without moving the outer one.
  std::vector<SceneObject*>& AcquireTreeBuffer();
  void ReleaseTreeBuffer() { --treeDepth_; }
  // One of those buffers, held for the length of a walk (given back however the walk ends).
  class TreeBuffer {
   public:
    explicit TreeBuffer(World& world) : world_(world), objects_(world.AcquireTreeBuffer()) {}
    ~TreeBuffer() { world_.ReleaseTreeBuffer(); }
    TreeBuffer(const TreeBuffer&) = delete;
    TreeBuffer& operator=(const TreeBuffer&) = delete;
    std::vector<SceneObject*>& objects() { return objects_; }

   private:
    World& world_;
    std::vector<SceneObject*>& objects_;
  };
  std::deque<std::vector<SceneObject*>> treeBuffers_;
  std::size_t treeDepth_ = 0;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::vector<Component*> behaviours_;  // every live component, in creation order
  // Started components that may still need a per-frame hook, in start order.
  std::vector<Component*> updaters_, fixedUpdaters_, lateUpdaters_;
  std::uint64_t startCount_ = 0;
  // The index of the Update walk while it runs: a component woken at or before it moves it.
  std::size_t* updateWalk_ = nullptr;
  std::vector<Component*> pendingStart_;
  // Components of trees still being built, in the order they were made: they join
  // pendingStart_ when their tree is finished, so a tree kept unbuilt for later costs
  // the frames nothing.
  std::vector<Component*> unbuiltPending_;
  std::vector<Component*> startList_, startKeep_;  // RunPendingStarts' reused buffers
  std::vector<SceneObject*> destroyObjects_;
  std::vector<Component*> destroyComponents_;
  // ProcessDestroyQueue's reused buffers: the batch being destroyed, its components.
  std::vector<SceneObject*> destroyingObjects_;
  std::vector<Component*> destroyingComponents_, doomedComponents_;
  bool destroying_ = false;
  std::vector<std::pair<std::type_index, std::unique_ptr<WorldSystem>>> systems_;
  // By phase (the bit's place in WorldSystem::Phase): the systems, in the order they came,
  // less those whose hook of that phase was found to be the empty default.
  std::array<std::vector<WorldSystem*>, 6> phaseSystems_;
  StandingGrid standing_;
  std::unique_ptr<RoutineScheduler> routines_;
  std::unique_ptr<DelayQueue> delays_;
  std::int64_t frame_ = 0;
  double fixedAccumulator_ = 0.0;
};

}  // namespace engine
