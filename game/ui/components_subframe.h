#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/task.h"
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/registry.h"

namespace Base {
class B_UI_MenuSubFrame;
}

// A wrapper around one widget of a menu: it gives the widget the name (EnumName) under
// which its menu registers it, and the few operations game code uses, so that nothing
// outside the UI touches a widget directly.
class UI_TComponentsSubframe : public engine::Component {
 public:
  std::string ComponentParticularName;
  std::string EnumName;
  engine::Ref<Base::B_UI_MenuSubFrame> Parent;
  bool Moved = false;
  // The resting place inside the menu, as the last set-up in this run found it.
  glm::vec3 OriginalPosition{0.0f};

  // An authoring step: takes the widget, the menu and the resting place. The running
  // game does not call it, so OriginalPosition stays (0, 0, 0) unless something does.
  virtual engine::Task<> SetupComponentSubframe(Base::B_UI_MenuSubFrame* Manager);
  virtual void ActivatePart();
  virtual void DeactivatePart();
  // Moves the wrapper's rectangle (a local position) at the next tween update.
  virtual void MoveSubframe(const glm::vec3& Position);
  virtual engine::Task<> FlushData();

 protected:
  UI_TComponentsSubframe() = default;

  template <class T>
  static void BaseFields(engine::FieldList<T>& f) {
    f.Add("ComponentParticularName", &T::ComponentParticularName).Add("EnumName", &T::EnumName).Add("Parent", &T::Parent);
  }
};
