#pragma once
#include "engine/core/component.h"
#include "engine/core/ref.h"

class PlayerMain;

// A player module: set up by the player's root before its first frame, started when
// the start button is pressed, then driven by the root's per-frame and per-physics-step
// actions (not by the engine's own Update), so no module runs before the start or after
// the end of the level.
class ModularBase : public engine::Component {
 public:
  engine::Ref<PlayerMain> Parent;
  // Set by Go, cleared by Flush; only the trigger module consults it.
  bool CanAct = false;

  // Overrides run this base step first.
  virtual void Setup(PlayerMain& playerMain);
  virtual void Go();
  virtual void UnUpdate() {}
  virtual void UnFixedUpdate() {}
  // The module's tear-down: removes exactly its own two subscriptions.
  virtual void Flush();
};
