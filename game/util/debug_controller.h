#pragma once
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {
template <class T>
class FieldList;
}

namespace Tarrowby::Tools::General::Debugging {

// Logs numbered phase messages ("Phase 1 Has Finished", ...) so that a developer can
// follow how far a sequence got. One controller is registered at a time.
class DC_DebugController : public engine::Component {
 public:
  static inline engine::Ref<DC_DebugController> instance;

  void Awake() override;
  void OnDestroy() override;

  void DebugTracker();
  // `Count` is accepted for callers that pass one; it changes nothing.
  void DebugTracker(std::int32_t Count);

  static void Fields(engine::FieldList<DC_DebugController>& f);

 private:
  std::int32_t DebugCounter = 0;
  // A text widget the scene may link; nothing writes to it.
  engine::Ref<engine::Component> DebugText;
};

}  // namespace Tarrowby::Tools::General::Debugging
