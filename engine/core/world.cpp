#include "engine/core/world.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/routine.h"
#include "engine/core/task.h"
#include "engine/core/template.h"
#include "engine/core/time.h"
#include "engine/platform/application.h"
#include "engine/platform/log.h"
#include "engine/platform/resources.h"

namespace engine {
namespace {
World* g_current = nullptr;
constexpr int kMaxFixedStepsPerFrame = 8;
constexpr std::size_t kRoutineRoom = 64;
constexpr std::size_t kDelayRoom = 64;

void CollectTree(SceneObject& root, std::vector<SceneObject*>& out) {
  out.push_back(&root);
  for (Transform* child : root.transform().children()) CollectTree(child->gameObject(), out);
}
}  // namespace

World::World() : routines_(std::make_unique<RoutineScheduler>()), delays_(std::make_unique<DelayQueue>()) {
  // Room for the waits of a small scene from the start; a level adds what it needs when it
  // starts, so that no frame of it grows these lists.
  routines_->Reserve(kRoutineRoom);
  delays_->Reserve(kDelayRoom);
  g_current = this;
  Time::Reset();
}

World::~World() {
  TearDown();
  if (g_current == this) g_current = nullptr;
}

World* World::Current() { return g_current; }

template <class F>
void World::Guard(Component& c, const char* hook, F&& f) {
  try {
    f();
  } catch (const std::exception& e) {
    UnhandledErrors::Report(c.gameObject().Path() + " " + hook + ": " + e.what());
  } catch (...) {
    UnhandledErrors::Report(c.gameObject().Path() + " " + hook + ": unknown exception");
  }
}

SceneObject& World::CreateObject(std::string name, Transform* parent) {
  objects_.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name))));
  SceneObject& o = *objects_.back();
  if (parent) {
    o.transform().SetParent(parent, false);
  } else {
    o.activeInHierarchy_ = true;
  }
  return o;
}

SceneObject& World::CreateUnbuilt(std::string name, Transform* parent) {
  objects_.push_back(std::unique_ptr<SceneObject>(new SceneObject(*this, std::move(name))));
  SceneObject& o = *objects_.back();
  o.building_ = true;
  if (parent) o.transform().SetParent(parent, false);
  return o;
}

SceneObject& World::Instantiate(std::string_view resourcePath, Transform* parent) {
  auto tpl = Resources::Load<Template>(resourcePath);
  if (!tpl) throw DataError("no template \"" + std::string(resourcePath) + "\" under " + Resources::Root().string());
  return Instantiate(*tpl, parent);
}

SceneObject& World::LoadScene(std::string_view resourcePath) { return Instantiate(resourcePath, nullptr); }

void World::FinishBuilding(SceneObject& root) {
  {
    TreeBuffer buffer(*this);
    std::vector<SceneObject*>& tree = buffer.objects();
    CollectTree(root, tree);
    for (SceneObject* o : tree) o->building_ = false;
  }
  // The tree's components wait for their Start from now, in the order they were made.
  std::size_t kept = 0;
  for (Component* c : unbuiltPending_) {
    if (c->owner_->building_) {
      unbuiltPending_[kept++] = c;
      continue;
    }
    c->createdFrame_ = frame_;
    pendingStart_.push_back(c);
  }
  unbuiltPending_.resize(kept);
  Transform* parent = root.transform().parent();
  bool parentActive = !parent || parent->gameObject().activeInHierarchy();
  if (root.activeSelf() && parentActive) ActivateTree(root);
}

void World::DiscardUnbuilt(SceneObject& root) {
  {
    TreeBuffer buffer(*this);
    std::vector<SceneObject*>& tree = buffer.objects();
    CollectTree(root, tree);
    for (SceneObject* o : tree) {
      o->deleting_ = true;
      for (auto& c : o->components_) c->destroyed_ = true;
    }
  }
  root.transform().DetachFromParent();
  std::erase_if(behaviours_, [](Component* c) { return c->destroyed_; });
  std::erase_if(pendingStart_, [](Component* c) { return c->destroyed_; });
  std::erase_if(unbuiltPending_, [](Component* c) { return c->destroyed_; });
  std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->deleting_; });
}

void World::ComponentAdded(Component& c) {
  c.createdFrame_ = frame_;
  behaviours_.push_back(&c);
  if (!c.owner_->building_) {
    pendingStart_.push_back(&c);
    return;
  }
  unbuiltPending_.push_back(&c);
  // A tree kept unbuilt is finished later, in some frame: the start lists have room for
  // it by then, grown here as its components are made (by doubling, never one by one).
  const std::size_t room = pendingStart_.size() + unbuiltPending_.size();
  for (auto* list : {&pendingStart_, &startList_, &startKeep_})
    if (list->capacity() < room) list->reserve(std::max(room, 2 * list->capacity()));
}

void World::RefreshRunnable(Component& c) {
  c.runnable_ = c.started_ && !c.destroyRequested_ && c.isActiveAndEnabled();
}

void World::EnableComponent(Component& c) {
  if (c.destroyed_) return;
  if (!c.awoken_) {
    c.awoken_ = true;
    Guard(c, "Awake", [&] { c.Awake(); });
  }
  if (c.enabled_ && !c.enabledState_ && c.owner_->activeInHierarchy() && !c.destroyed_) {
    c.enabledState_ = true;
    Guard(c, "OnEnable", [&] { c.OnEnable(); });
  }
  RefreshRunnable(c);
}

void World::DisableComponent(Component& c) {
  if (c.enabledState_) {
    c.enabledState_ = false;
    Guard(c, "OnDisable", [&] { c.OnDisable(); });
  }
  routines_->StopAllOf(c);
  RefreshRunnable(c);
}

std::vector<SceneObject*>& World::AcquireTreeBuffer() {
  if (treeDepth_ == treeBuffers_.size()) treeBuffers_.emplace_back();
  auto& buffer = treeBuffers_[treeDepth_++];
  buffer.clear();
  return buffer;
}

void World::ActivateTree(SceneObject& root) {
  // Flags first, so that hooks see the whole subtree active; then hooks in tree order.
  TreeBuffer buffer(*this);
  std::vector<SceneObject*>& activated = buffer.objects();
  auto mark = [&](auto& self, SceneObject& o) -> void {
    if (!o.activeSelf_ || o.activeInHierarchy_ || o.building_) return;
    o.activeInHierarchy_ = true;
    activated.push_back(&o);
    for (Transform* child : o.transform().children()) self(self, child->gameObject());
  };
  mark(mark, root);
  for (SceneObject* o : activated) {
    // Components may be added while hooks run; walk by index.
    for (std::size_t i = 0; i < o->components_.size(); ++i) {
      Component& c = *o->components_[i];
      if (!o->activeInHierarchy_) break;
      if (!c.awoken_) {
        c.awoken_ = true;
        Guard(c, "Awake", [&] { c.Awake(); });
      }
      if (c.enabled_ && !c.enabledState_ && o->activeInHierarchy_ && !c.destroyed_) {
        c.enabledState_ = true;
        Guard(c, "OnEnable", [&] { c.OnEnable(); });
      }
      RefreshRunnable(c);
    }
  }
}

void World::DeactivateTree(SceneObject& root) {
  TreeBuffer buffer(*this);
  std::vector<SceneObject*>& deactivated = buffer.objects();
  auto mark = [&](auto& self, SceneObject& o) -> void {
    if (!o.activeInHierarchy_) return;
    o.activeInHierarchy_ = false;
    deactivated.push_back(&o);
    for (Transform* child : o.transform().children()) self(self, child->gameObject());
  };
  mark(mark, root);
  for (SceneObject* o : deactivated)
    for (std::size_t i = 0; i < o->components_.size(); ++i) DisableComponent(*o->components_[i]);
}

void World::Destroy(SceneObject& object) {
  if (object.destroyRequested_) return;
  TreeBuffer buffer(*this);
  std::vector<SceneObject*>& tree = buffer.objects();
  CollectTree(object, tree);
  for (SceneObject* o : tree) {
    o->destroyRequested_ = true;
    for (auto& c : o->components_) {
      c->destroyRequested_ = true;
      c->runnable_ = false;
    }
  }
  destroyObjects_.push_back(&object);
}

void World::Destroy(Component& component) {
  if (component.destroyRequested_) return;
  component.destroyRequested_ = true;
  component.runnable_ = false;
  destroyComponents_.push_back(&component);
}

void World::ProcessDestroyQueue() {
  // Hooks may destroy more; keep going until nothing is left. The batch's lists trade
  // places with the queues, so neither loses its room.
  if (destroying_) return;  // the loop below goes on until the queues are empty
  destroying_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{destroying_};
  std::vector<SceneObject*>& objects = destroyingObjects_;
  std::vector<Component*>& components = destroyingComponents_;
  std::vector<Component*>& doomedComponents = doomedComponents_;
  while (!destroyObjects_.empty() || !destroyComponents_.empty()) {
    objects.clear();
    objects.swap(destroyObjects_);
    components.clear();
    components.swap(destroyComponents_);

    TreeBuffer buffer(*this);
    std::vector<SceneObject*>& doomed = buffer.objects();
    for (SceneObject* root : objects) {
      if (root->deleting_) continue;
      std::size_t from = doomed.size();
      CollectTree(*root, doomed);
      for (std::size_t i = from; i < doomed.size(); ++i) doomed[i]->deleting_ = true;
    }
    doomedComponents.clear();
    for (Component* c : components)
      if (!c->owner_->deleting_) doomedComponents.push_back(c);

    for (SceneObject* o : doomed)
      for (auto& c : o->components_) DisableComponent(*c);
    for (Component* c : doomedComponents) DisableComponent(*c);
    auto destroyHook = [&](Component& c) {
      if (c.awoken_ && !c.destroyed_) {
        c.destroyed_ = true;
        Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
      }
      c.destroyed_ = true;
      c.runnable_ = false;
    };
    for (SceneObject* o : doomed)
      for (std::size_t i = 0; i < o->components_.size(); ++i) destroyHook(*o->components_[i]);
    for (Component* c : doomedComponents) destroyHook(*c);

    auto gone = [](Component* c) { return c->destroyed_; };
    std::erase_if(behaviours_, gone);
    std::erase_if(pendingStart_, gone);
    std::erase_if(unbuiltPending_, gone);
    std::erase_if(updaters_, gone);
    std::erase_if(fixedUpdaters_, gone);
    std::erase_if(lateUpdaters_, gone);
    for (Component* c : doomedComponents) {
      auto& list = c->owner_->components_;
      std::erase_if(list, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    for (SceneObject* root : objects)
      if (root->deleting_ && root->transform().parent() && !root->transform().parent()->gameObject().deleting_)
        root->transform().DetachFromParent();
    std::erase_if(objects_, [](const std::unique_ptr<SceneObject>& o) { return o->deleting_; });
  }
}

template <void (Component::*Hook)(), bool Component::*Skip>
void World::RunHook(std::vector<Component*>& list, const char* name) {
  constexpr bool kUpdate = Skip == &Component::skipUpdate_;
  bool skipped = false;
  // By index: hooks may start components, which appends to the list.
  std::size_t i = 0;
  if constexpr (kUpdate) updateWalk_ = &i;
  for (; i < list.size(); ++i) {
    Component* c = list[i];
    if (!c->runnable_) continue;
    if (kUpdate && c->updateAsleep_) continue;
    Guard(*c, name, [c] { (c->*Hook)(); });
    skipped |= c->*Skip || (kUpdate && c->updateAsleep_);
  }
  if constexpr (kUpdate) {
    updateWalk_ = nullptr;
    if (skipped)
      std::erase_if(list, [](Component* c) {
        bool out = c->skipUpdate_ || c->updateAsleep_;
        if (out) c->inUpdaters_ = false;
        return out;
      });
  } else if (skipped) {
    std::erase_if(list, [](Component* c) { return c->*Skip; });
  }
}

void World::WakeUpdate(Component& c) {
  c.updateAsleep_ = false;
  if (c.inUpdaters_ || !c.started_ || c.destroyed_ || c.skipUpdate_) return;
  auto at = std::lower_bound(updaters_.begin(), updaters_.end(), c.startOrder_,
                             [](const Component* a, std::uint64_t order) { return a->startOrder_ < order; });
  std::size_t index = static_cast<std::size_t>(at - updaters_.begin());
  updaters_.insert(at, &c);
  c.inUpdaters_ = true;
  // Woken behind the walk's place: the walk has passed it for this frame, as it had
  // passed its old place.
  if (updateWalk_ && index <= *updateWalk_) ++*updateWalk_;
}

// A system runs game code (click listeners, trigger callbacks, tween callbacks): what
// escapes it is reported like an exception from a hook, and the frame goes on.
// By index: a system made during the phase joins its list (every list) at the end and runs
// in it, as it did in the list of all systems.
template <class F>
void World::RunSystems(const char* phase, WorldSystem::Phase bit, F&& f) {
  std::vector<WorldSystem*>& list = phaseSystems_[static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(bit)))];
  bool idle = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    try {
      f(*list[i], *this);
    } catch (const std::exception& e) {
      UnhandledErrors::Report(std::string("world system ") + phase + ": " + e.what());
    } catch (...) {
      UnhandledErrors::Report(std::string("world system ") + phase + ": unknown exception");
    }
    idle |= list[i]->Idle(bit);
  }
  if (idle) std::erase_if(list, [bit](const WorldSystem* s) { return s->Idle(bit); });
}

void World::RunPendingStarts() {
  if (pendingStart_.empty()) return;
  // Three buffers trade places, so a frame with components still waiting (a disabled
  // one waits for good) allocates nothing once their capacities have settled.
  std::vector<Component*>& list = startList_;
  std::vector<Component*>& keep = startKeep_;
  list.clear();
  keep.clear();
  list.swap(pendingStart_);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Component* c = list[i];
    if (c->destroyRequested_ || c->destroyed_ || c->started_) continue;
    if (c->createdFrame_ >= frame_ || !c->awoken_ || !c->isActiveAndEnabled()) {
      keep.push_back(c);
      continue;
    }
    c->started_ = true;
    c->startOrder_ = ++startCount_;
    c->inUpdaters_ = true;
    updaters_.push_back(c);
    fixedUpdaters_.push_back(c);
    lateUpdaters_.push_back(c);
    Guard(*c, "Start", [&] { c->Start(); });
    RefreshRunnable(*c);
  }
  // Components created by a Start went to pendingStart_ meanwhile; they come after.
  keep.insert(keep.end(), pendingStart_.begin(), pendingStart_.end());
  pendingStart_.swap(keep);
}

void World::RunFixedSteps(float dt) {
  const double fixed = Time::fixedDeltaTime;
  fixedAccumulator_ += dt;
  int steps = 0;
  const float frameDelta = Time::deltaTime;
  while (fixedAccumulator_ + 1e-9 >= fixed) {
    if (steps++ == kMaxFixedStepsPerFrame) {
      fixedAccumulator_ = 0.0;  // too far behind: drop the rest rather than spiral
      break;
    }
    fixedAccumulator_ -= fixed;
    Time::inFixedTimeStep = true;
    Time::deltaTime = static_cast<float>(fixed);
    RunHook<&Component::FixedUpdate, &Component::skipFixedUpdate_>(fixedUpdaters_, "FixedUpdate");
    routines_->ResumeFixedStep();
    RunSystems("OnPhysicsStep", WorldSystem::kPhysicsStep, [fixed](WorldSystem& s, World& w) { s.OnPhysicsStep(w, static_cast<float>(fixed)); });
    Time::inFixedTimeStep = false;
    Time::deltaTime = frameDelta;
  }
}

void World::Tick(float dt) {
  g_current = this;
  ++frame_;
  Time::frameCount = frame_;
  Time::deltaTime = dt;
  Time::timeAsDouble += dt;
  Time::time = static_cast<float>(Time::timeAsDouble);
  Time::AdvanceSimulated(dt);

  // Starts first: a component built in an earlier frame (a level loaded by a click) has
  // subscribed before this frame's input reaches the UI, so a tap on the menu that came
  // with it is heard.
  RunPendingStarts();
  RunSystems("OnInput", WorldSystem::kInput, [](WorldSystem& s, World& w) { s.OnInput(w); });
  RunFixedSteps(dt);
  RunHook<&Component::Update, &Component::skipUpdate_>(updaters_, "Update");
  routines_->ResumeFrame(frame_, Time::timeAsDouble);
  delays_->ResumeDue(Time::RealtimeSinceStartup());
  RunSystems("OnTweens", WorldSystem::kTweens, [dt](WorldSystem& s, World& w) { s.OnTweens(w, dt); });
  RunHook<&Component::LateUpdate, &Component::skipLateUpdate_>(lateUpdaters_, "LateUpdate");
  RunSystems("OnAfterLateUpdate", WorldSystem::kAfterLateUpdate, [](WorldSystem& s, World& w) { s.OnAfterLateUpdate(w); });
  standing_.Settle(frame_);
  RunSystems("OnViewPlaced", WorldSystem::kViewPlaced, [](WorldSystem& s, World& w) { s.OnViewPlaced(w); });
  RunSystems("OnRender", WorldSystem::kRender, [](WorldSystem& s, World& w) { s.OnRender(w); });
  routines_->ResumeEndOfFrame();
  ProcessDestroyQueue();
}

SceneObject* World::Find(std::string_view name) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy() && !o->isDestroyRequested() && o->name() == name) return o.get();
  return nullptr;
}

void World::NotifyApplicationPause(bool paused) {
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Component* c = behaviours_[i];
    if (c->awoken_ && !c->destroyRequested_ && c->owner_->activeInHierarchy())
      Guard(*c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  }
}

void World::NotifyApplicationQuit() {
  Application::SetPlaying(false);
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    Component* c = behaviours_[i];
    if (c->awoken_ && !c->destroyRequested_ && c->owner_->activeInHierarchy())
      Guard(*c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
  }
}

void World::TearDown() {
  for (auto& [type, system] : systems_) system->OnWorldDestroying(*this);
  standing_.Clear();
  // Scene teardown runs the usual hooks so that managers let go of what they hold.
  for (auto& o : objects_)
    if (!o->transform().parent() && !o->deleting_) Destroy(*o);
  ProcessDestroyQueue();
  routines_.reset();
  delays_.reset();
  objects_.clear();
  for (auto& list : phaseSystems_) list.clear();
  while (!systems_.empty()) systems_.pop_back();
}

}  // namespace engine
