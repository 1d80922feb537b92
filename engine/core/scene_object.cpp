/*
 * Attaches components to a scene object and keeps its active state in step with its own flag and
 * its parent's. SetActive and OnParentChanged compare the wanted state with activeInHierarchy_ and
 * ask the World to switch the tree only when they differ.
 */
#include "engine/core/scene_object.h"

#include "engine/core/world.h"

namespace engine {

SceneObject::SceneObject(World& world, std::string name) : world_(&world), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

Component& SceneObject::AttachComponent(std::unique_ptr<Component> component, bool runHooks) {
  Component& c = *component;
  c.owner_ = this;
  // The owner and list entry are set before the hooks run, so Awake can already find this
  // component and its siblings.
  components_.push_back(std::move(component));
  world_->ComponentAdded(c);
  if (runHooks && !building_ && activeInHierarchy_) {
    world_->EnableComponent(c);  // Awake, then OnEnable
  }
  return c;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // While the object is being built only the flag is recorded, and no hooks run.
  if (building_) return;
  // Under an inactive parent, SetActive(true) changes activeSelf_ but activates nothing.
  bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy_;
  if (active && parentActive && !activeInHierarchy_)
    world_->ActivateTree(*this);
  else if (!active && activeInHierarchy_)
    world_->DeactivateTree(*this);
}

void SceneObject::OnParentChanged() {
  if (building_) return;
  bool parentActive = !transform_.parent() || transform_.parent()->gameObject().activeInHierarchy_;
  bool shouldBe = activeSelf_ && parentActive;
  if (shouldBe && !activeInHierarchy_)
    world_->ActivateTree(*this);
  else if (!shouldBe && activeInHierarchy_)
    world_->DeactivateTree(*this);
}

std::string SceneObject::Path() const {
  std::string path = name_;
  for (const Transform* t = transform_.parent(); t; t = t->parent()) path = t->gameObject().name() + "/" + path;
  return path;
}

}  // namespace engine
