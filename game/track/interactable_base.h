#pragma once
#include <glm/vec3.hpp>

#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/track/interactable_type.h"

// A track object that acts on the player when touched. The trigger module reads Itype
// and Value to choose and size the effect, after OnInteraction has let the object react
// (its vanish tween, its return timer) and disabled its collider, so every object acts
// at most once until it is armed again.
class InteractableBase : public engine::Component {
 public:
  InteractableType Itype = InteractableType::SpeedBoost;
  // Speed change in track units per second, or stun time in seconds.
  float Value = 0.0f;
  // Local scale recorded by Setup and restored when the object comes back.
  glm::vec3 originalScale{1.0f, 1.0f, 1.0f};

  // Subclasses run their own reaction first, then this base step: the collider on
  // this scene object is disabled, and the interactable itself is returned.
  virtual InteractableBase* OnInteraction();
  // Whether a touch by the bee's centre at `where` acts at all (most objects act wherever
  // they are touched; a ring only through its middle). A touch that does not count leaves
  // the object as it was.
  virtual bool TouchCounts(const glm::vec3& where) const {
    (void)where;
    return true;
  }

  // The editor fields in their authored order; subclasses list them first.
  template <class T>
  static void BaseFields(engine::FieldList<T>& f) {
    f.Add("Itype", &InteractableBase::Itype);
    f.Add("Value", &InteractableBase::Value);
  }
  static void Fields(engine::FieldList<InteractableBase>& f) { BaseFields(f); }

 protected:
  virtual void Setup();
  // Starts the return task without waiting for it.
  virtual engine::Task<> ReActivate();

  void DisableCollider();
  void EnableCollider();
};
