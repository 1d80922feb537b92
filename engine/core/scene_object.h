#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace engine {

class World;

// A named object of the scene with a transform and an ordered list of components.
// Owned by its World; reach it through a Ref<SceneObject> beyond the current call.
class SceneObject final : public Object {
 public:
  ~SceneObject() override;

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return *world_; }

  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool isDestroyRequested() const { return destroyRequested_; }

  // Adds a component; when the object is active, its Awake and OnEnable run now.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    return static_cast<T&>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }
  Component& AttachComponent(std::unique_ptr<Component> component, bool runHooks = true);

  // First component in order that is a T (derived types count).
  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyRequested_)
        if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (!c->destroyRequested_)
        if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  // This object first, then its children depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.children())
      if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<T>()) return c;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // "Root/Child/Leaf", for messages.
  std::string Path() const;

 private:
  friend class World;
  friend class Transform;
  SceneObject(World& world, std::string name);

  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto* c : GetComponents<T>()) out.push_back(c);
    for (Transform* child : transform_.children())
      child->gameObject().CollectInChildren<T>(out, includeInactive);
  }
  void OnParentChanged();
  void RefreshActiveInHierarchy();

  World* world_;
  std::string name_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // becomes true when the World activates the object
  bool destroyRequested_ = false;
  bool building_ = false;           // being instantiated: hooks wait until the tree is complete
  bool deleting_ = false;           // in the destruction batch being processed
};

template <class T>
T* Component::GetComponent() const {
  return owner_->GetComponent<T>();
}

}  // namespace engine
