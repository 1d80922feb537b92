#pragma once
#include <cstdint>

#include "game/track/interactable_base.h"

BEELINE_ENUM(KnockbackAnimation, std::int32_t, Grow, Vertical, Horizontal, Null)

// An obstacle that throws the player back: always reports KockBack, vanishes on contact
// and comes back five seconds later.
class IKnocback : public InteractableBase {
 public:
  // Chosen in the editor; no animation acts on it yet.
  ::KnockbackAnimation KnockbackAnimation = ::KnockbackAnimation::Null;

  void Start() override;
  InteractableBase* OnInteraction() override;
  void SelectAnimation() {}

  static void Fields(engine::FieldList<IKnocback>& f) {
    BaseFields(f);
    f.Add("KnockbackAnimation", &IKnocback::KnockbackAnimation);
  }

 protected:
  void Setup() override;
};
